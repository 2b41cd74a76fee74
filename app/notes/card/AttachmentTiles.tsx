// A card's image tiles: a placeholder of the right height until the rows are known, then one
// 80 x 80 tile per image with its upload or download mark.
import { Download, Upload } from "lucide-react";
import type { MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import type { AttachmentTile as Tile } from "./attachmentTiles";

export const tilesPerRow = 5;
export const tileRowHeight = 88;

export function AttachmentTile({
  tile,
  localOnly,
  onOpen,
}: {
  tile: Tile;
  localOnly: boolean;
  onOpen: () => void;
}) {
  const { t } = useTranslation();
  const open = (event: MouseEvent) => {
    event.stopPropagation();
    onOpen();
  };
  const mark = localOnly
    ? null
    : tile.pendingUpload === 1
      ? { title: t("notes.uploading"), icon: <Upload size={20} aria-hidden /> }
      : tile.pendingDownload === 1
        ? { title: t("notes.downloading"), icon: <Download size={20} aria-hidden /> }
        : null;
  return (
    <button type="button" className="note-tile" data-attachment-id={tile.id} onClick={open}>
      {tile.url !== "" && <img src={tile.url} alt="attachment" />}
      {mark && (
        <span
          className="note-tile-mark"
          title={mark.title}
          data-mark={tile.pendingUpload === 1 ? "upload" : "download"}
        >
          {mark.icon}
        </span>
      )}
    </button>
  );
}

export interface AttachmentTilesProps {
  tiles: Tile[] | null;
  attachmentCount: number;
  localOnly: boolean;
  onOpen: (index: number) => void;
}

export function AttachmentTiles({ tiles, attachmentCount, localOnly, onOpen }: AttachmentTilesProps) {
  if (tiles === null ? attachmentCount === 0 : tiles.length === 0) return null;
  return (
    <div className="note-tiles">
      {tiles === null ? (
        <div
          className="note-tiles-placeholder"
          style={{ height: Math.ceil(attachmentCount / tilesPerRow) * tileRowHeight }}
        />
      ) : (
        tiles.map((tile, index) => (
          <AttachmentTile key={tile.id} tile={tile} localOnly={localOnly} onOpen={() => onOpen(index)} />
        ))
      )}
    </div>
  );
}
