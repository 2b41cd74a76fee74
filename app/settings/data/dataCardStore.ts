// The Data card's state: the export's spinner, the error text and the last import's result (kept
// as keys and counts, so they follow a switch of the language), and the archive kept while the
// import dialog is open. Runs export and import over the open account's parts.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { createStore } from "../../state/corvel";
import type { ExportPreview, ImportResult } from "../../docs";
import type { ShownText } from "../../ui/shownText";
import { chooseArchive, runExport, runImport, type DataTransferParts } from "./dataTransfer";

export interface DataCardState {
  exporting: boolean;
  error: ShownText | null;
  /** What the last import brought in (`importResultText` words it). */
  result: ImportResult | null;
  /** The archive being previewed: its bytes and what it holds; null while no dialog is open. */
  archive: { bytes: Uint8Array; preview: ExportPreview } | null;
}

export interface DataCardDeps {
  parts: () => DataTransferParts;
  /** Reload the projects, refresh the feeds and counts, ask for a push (not waited for). */
  afterImport: () => Promise<void>;
}

export function createDataCardStore(deps: DataCardDeps) {
  const initial: DataCardState = { exporting: false, error: null, result: null, archive: null };
  return createStore(initial, ({ get, update }) => ({
    exportAll: {
      type: "sync",
      execute: () => {
        if (get("exporting")) return;
        update("exporting", () => true);
        update("error", () => null);
        void runExport(deps.parts()).then((error) => {
          if (error !== null) update("error", () => error);
          update("exporting", () => false);
        });
      },
    },
    chooseArchive: {
      type: "sync",
      execute: () => {
        update("result", () => null);
        update("error", () => null);
        void chooseArchive().then(
          (chosen) => {
            if (chosen.kind === "chosen")
              update("archive", () => ({ bytes: chosen.bytes, preview: chosen.preview }));
            else if (chosen.kind === "invalid") update("error", () => chosen.error);
          },
          (err: unknown) => {
            void logger.error(`Import failed: ${errorMessage(err)}`);
            update("error", () => ({ key: "settings.data.invalidExportFile" }));
          },
        );
      },
    },
    /** Puts a text of another data action (the refresh) in the card's error line; null clears it. */
    showError: { type: "sync", execute: (text: ShownText | null) => update("error", () => text) },
    /** Drops the kept archive (the dialog closed). */
    closeArchive: { type: "sync", execute: () => update("archive", () => null) },
    /** The dialog's onImport; its promise fails (keeping the dialog open) when the import fails. */
    importChosen: {
      type: "sync",
      execute: async (indices: number[]): Promise<void> => {
        const archive = get("archive");
        const parts = deps.parts();
        if (!archive || parts.userId === undefined) return;
        update("error", () => null);
        update("result", () => null);
        const outcome = await runImport(parts, archive.bytes, indices, deps.afterImport);
        if (!outcome.ok) {
          update("error", () => outcome.error);
          throw new Error(`Import failed: ${outcome.message}`);
        }
        update("result", () => outcome.result);
      },
    },
  }));
}

export type DataCardStore = ReturnType<typeof createDataCardStore>;
