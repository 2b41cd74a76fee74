// The import dialog over the Data card's kept archive; shown while an archive is kept.
import { useStoreValue } from "../../state/corvel-react";
import type { DataCardStore } from "./dataCardStore";
import { ImportDialog } from "./ImportDialog";

export function DataImportDialog({ store }: { store: DataCardStore }) {
  const archive = useStoreValue(store, "archive");
  if (!archive) return null;
  return (
    <ImportDialog
      manifest={archive.preview}
      onImport={(indices) => store.operations.importChosen(indices).result}
      onClose={() => store.operations.closeArchive()}
    />
  );
}
