// The task strip at a card's left edge: a press makes the note a task, ticks it off, clears it or
// (in the Done tab) reopens it; under an archived project it keeps its colour and ignores presses.
import type { MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { baseState, isFrozen, taskStripTooltip, type TaskStripState } from "./taskStrip";

export interface CheckboxSidebarProps {
  state: TaskStripState;
  doneList: boolean;
  onPress: () => void;
}

export function CheckboxSidebar({ state, doneList, onPress }: CheckboxSidebarProps) {
  const { t } = useTranslation();
  const frozen = isFrozen(state);
  const base = baseState(state);
  const tooltipKey = taskStripTooltip(state, doneList);
  const tooltip = tooltipKey ? t(tooltipKey) : undefined;
  const press = (event: MouseEvent) => {
    event.stopPropagation();
    if (!frozen) onPress();
  };
  return (
    <div
      className="note-task-strip"
      data-state={state}
      role="button"
      aria-label={tooltip}
      aria-disabled={frozen || undefined}
      title={tooltip}
      onClick={press}
    >
      {base !== "none" && (
        <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden>
          <circle
            cx={8}
            cy={8}
            r={6.5}
            stroke="currentColor"
            strokeWidth={1.5}
            fill={base === "done" ? "currentColor" : "none"}
          />
          {base === "done" && (
            <path
              d="M5 8L7 10.5L11 5.5"
              stroke="var(--background, #fff)"
              strokeWidth={1.5}
              strokeLinecap="round"
              strokeLinejoin="round"
              fill="none"
            />
          )}
        </svg>
      )}
    </div>
  );
}
