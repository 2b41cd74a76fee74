// The Data card's state: the export's spinner, the error and result texts, and the archive kept
// while the import dialog is open. Runs export and import over the open account's parts.
import { errorMessage } from "../api/errors";
import { logger } from "../api/logger";
import { createStore } from "../state/corvel";
import type { ExportPreview } from "../docs";
import { i18n } from "../ui/i18n";
import { chooseArchive, runExport, runImport, type DataTransferParts, type Translate } from "./dataTransfer";

export interface DataCardState {
  exporting: boolean;
  error: string;
  result: string;
  /** The archive being previewed: its bytes and what it holds; null while no dialog is open. */
  archive: { bytes: Uint8Array; preview: ExportPreview } | null;
}

export interface DataCardDeps {
  parts: () => DataTransferParts;
  /** Reload the projects, refresh the feeds and counts, ask for a push (not waited for). */
  afterImport: () => Promise<void>;
  t?: Translate;
}

export function createDataCardStore(deps: DataCardDeps) {
  const t: Translate = deps.t ?? ((key, values) => i18n.t(key as "common.cancel", values ?? {}) as string);
  const initial: DataCardState = { exporting: false, error: "", result: "", archive: null };
  return createStore(initial, ({ get, update }) => ({
    exportAll: {
      type: "sync",
      execute: () => {
        if (get("exporting")) return;
        update("exporting", () => true);
        update("error", () => "");
        void runExport(deps.parts(), t).then((error) => {
          if (error !== null) update("error", () => error);
          update("exporting", () => false);
        });
      },
    },
    chooseArchive: {
      type: "sync",
      execute: () => {
        update("result", () => "");
        update("error", () => "");
        void chooseArchive(t).then(
          (chosen) => {
            if (chosen.kind === "chosen")
              update("archive", () => ({ bytes: chosen.bytes, preview: chosen.preview }));
            else if (chosen.kind === "invalid") update("error", () => chosen.error);
          },
          (err: unknown) => {
            void logger.error(`Import failed: ${errorMessage(err)}`);
            update("error", () => t("settings.data.invalidExportFile"));
          },
        );
      },
    },
    /** Puts a text of another data action (the refresh) in the card's error line; "" clears it. */
    showError: { type: "sync", execute: (text: string) => update("error", () => text) },
    /** Drops the kept archive (the dialog closed). */
    closeArchive: { type: "sync", execute: () => update("archive", () => null) },
    /** The dialog's onImport; its promise fails (keeping the dialog open) when the import fails. */
    importChosen: {
      type: "sync",
      execute: async (indices: number[]): Promise<void> => {
        const archive = get("archive");
        const parts = deps.parts();
        if (!archive || parts.userId === undefined) return;
        update("error", () => "");
        update("result", () => "");
        const outcome = await runImport(parts, archive.bytes, indices, t, deps.afterImport);
        if (!outcome.ok) {
          update("error", () => outcome.error);
          throw new Error(outcome.error);
        }
        if (outcome.text !== null) update("result", () => outcome.text ?? "");
      },
    },
  }));
}

export type DataCardStore = ReturnType<typeof createDataCardStore>;
