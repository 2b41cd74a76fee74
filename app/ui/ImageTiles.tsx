// A wrapping row of square image tiles, each covered by its picture, with a small round "x" at the
// top right that removes it by its index.
export interface ImageTile {
  /** The picture's URL; also its key, so it must be unique in the row. */
  url: string;
  alt: string;
}

export interface ImageTilesProps {
  tiles: readonly ImageTile[];
  /** The side of a tile in pixels. */
  size: number;
  /** The remove button's accessible label. */
  removeLabel: string;
  onRemove: (index: number) => void;
}

export function ImageTiles({ tiles, size, removeLabel, onRemove }: ImageTilesProps) {
  return (
    <div className="ui-image-tiles">
      {tiles.map((tile, index) => (
        <div key={tile.url} className="ui-image-tile" style={{ width: size, height: size }}>
          <img src={tile.url} alt={tile.alt} draggable={false} />
          <button
            type="button"
            className="ui-image-tile-remove"
            aria-label={removeLabel}
            onClick={() => onRemove(index)}
          >
            x
          </button>
        </div>
      ))}
    </div>
  );
}
