// The composer as the notes screen mounts it: the new note's project follows the sidebar's
// selection, chips to choose it appear only in the all-notes view, and every send that stored its
// note brings a fresh box on the new empty draft.
import { useCallback, useLayoutEffect } from "react";
import { useScopedStore, useStoreValue } from "../state/corvel-react";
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

  const submit = useCallback<ComposeSubmit>(
    async (document, attachments, projectId) => {
      await onSubmit(document, attachments, projectId);
      state.operations.nextBox();
    },
    [onSubmit, state],
  );

  return (
    <ComposeBox
      key={boxKey}
      onSubmit={submit}
      disabled={disabled}
      projects={projects}
      showProjectSelector={selectedProjectId === undefined}
      composeProjectId={composeProjectId}
      setComposeProjectId={(id) => state.operations.setComposeProjectId(id)}
    />
  );
}
