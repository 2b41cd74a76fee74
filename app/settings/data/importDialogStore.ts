// The import dialog's own state, made with the dialog and dropped with it: the chosen project
// indices in the order they were chosen, and whether an import is running.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { createStore } from "../../state/corvel";

export interface ImportDialogState {
  selected: readonly number[];
  importing: boolean;
}

export function createImportDialogStore(projectCount: number) {
  const all = Array.from({ length: projectCount }, (_, i) => i);
  const initial: ImportDialogState = { selected: all, importing: false };
  return createStore(initial, ({ get, update }) => ({
    /** Adds the index after the others, or takes it out; nothing while importing. */
    toggle: {
      type: "sync",
      execute: (index: number) => {
        if (get("importing")) return;
        update("selected", (s) => (s.includes(index) ? s.filter((i) => i !== index) : [...s, index]));
      },
    },
    /** None when every project is chosen, else all. */
    toggleAll: {
      type: "sync",
      execute: () => {
        if (get("importing")) return;
        update("selected", (s) => (s.length === projectCount ? [] : all));
      },
    },
    /** Runs the import with the chosen indices; closes on success, stays open on failure. */
    run: {
      type: "sync",
      execute: (args: { onImport: (indices: number[]) => Promise<void>; onClose: () => void }) => {
        const selected = get("selected");
        if (get("importing") || selected.length === 0) return;
        update("importing", () => true);
        args.onImport([...selected]).then(args.onClose, (err: unknown) => {
          void logger.error(`Import failed: ${errorMessage(err)}`);
          update("importing", () => false);
        });
      },
    },
  }));
}

export type ImportDialogStore = ReturnType<typeof createImportDialogStore>;
