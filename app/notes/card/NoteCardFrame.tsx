// The frame of a note card: border, the open task's background, and the entry animations (the
// highlight of a jump's landing note, or the rise of a guide note just added).
import type { HTMLAttributes, Ref } from "react";

export type NoteCardFrameProps = HTMLAttributes<HTMLDivElement> & {
  highlight: boolean;
  /** A guide note added moments before the card mounted. */
  arriving: boolean;
  openTask: boolean;
  ref?: Ref<HTMLDivElement>;
};

export function NoteCardFrame({ highlight, arriving, openTask, className, ...rest }: NoteCardFrameProps) {
  const animation = highlight ? "note-highlight" : arriving ? "note-arrive" : null;
  const classes = ["note-card", animation, className].filter(Boolean).join(" ");
  return <div className={classes} data-open-task={openTask ? "" : undefined} {...rest} />;
}
