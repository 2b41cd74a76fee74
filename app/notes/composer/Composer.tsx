// notes/composer/: the box a new note is written in: the composer and its state, the send, the
// image paste and picking with their attachments, and the UI store's context the box reads.

// The composer as the notes screen mounts it: the new note's project follows the sidebar's
// selection, chips to choose it appear only in the all-notes view, and every send that stored its
// note brings a fresh box on the new empty draft.
import { useLayoutEffect } from "react";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { ComposeBox, type ComposeProject } from "./ComposeBox";
import type { ComposeSubmit } from "./composeSubmit";
import { createComposerState } from "./composerState";

export interface ComposerProps {
  onSubmit: ComposeSubmit;
  disabled?: boolean;
  /** The sidebar's selection: undefined for all notes, null for the personal notes, else a project id. */
  selectedProjectId: string | null | undefined;
  /** The active projects in the user's order. */
  projects: readonly ComposeProject[];
}

export function Composer({ onSubmit, disabled, selectedProjectId, projects }: ComposerProps) {
  const state = useScopedStore(() => createComposerState(selectedProjectId ?? null), []);
  const composeProjectId = useStoreValue(state, "composeProjectId");
  const boxKey = useStoreValue(state, "boxKey");
  useLayoutEffect(() => {
    state.operations.setComposeProjectId(selectedProjectId ?? null);
  }, [state, selectedProjectId]);

  return (
    <ComposeBox
      key={boxKey}
      onSubmit={onSubmit}
      disabled={disabled}
      projects={projects}
      showProjectSelector={selectedProjectId === undefined}
      composeProjectId={composeProjectId}
      setComposeProjectId={(id) => state.operations.setComposeProjectId(id)}
      // The next box comes only after the stored note's draft was reset, so it never shows the
      // sent text; a failed send keeps this box, its text and its images.
      onSent={() => state.operations.nextBox()}
    />
  );
}
