// notes/viewer/: the full-window image viewer of a note: its store, zoom arithmetic, keys and
// the copy of an image as PNG.

// The full-window viewer of a note's images: previous and next, zoom by wheel, keys and double
// click, dragging a zoomed image, copying it as PNG and deleting it after a confirmation.
import { Dialog, VisuallyHidden } from "radix-ui";
import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { focusPanel, ShownDialog } from "../../ui/ShownDialog";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { Text } from "../../ui/Text";
import { copyImageToClipboard } from "./pngBlob";
import { viewerKeyCommand } from "./viewerKeys";
import type { Point, ViewerGeometry } from "./viewerMath";
import { createViewerStore, type ViewerStore } from "./viewerStore";
import "./viewer.css";

export interface ViewerAttachment {
  id: string;
  /** None while the image is not on this device. */
  url?: string | null;
}

export interface AttachmentViewerProps {
  attachments: readonly ViewerAttachment[];
  initialIndex: number;
  onClose: () => void;
  onDelete?: (id: string) => void;
  /** Writes the image to the clipboard; the page's clipboard by default. */
  copyImage?: (url: string) => Promise<void>;
}

const confirmZIndex = 2000;

function geometryOf(image: HTMLImageElement | null): ViewerGeometry {
  const window = { width: globalThis.innerWidth, height: globalThis.innerHeight };
  if (image === null) return { image: { width: 0, height: 0 }, window };
  const box = image.getBoundingClientRect();
  return {
    image: { width: image.offsetWidth, height: image.offsetHeight },
    window,
    centre: { x: box.left + box.width / 2, y: box.top + box.height / 2 },
  };
}

const pointOf = (event: { clientX: number; clientY: number }): Point => ({
  x: event.clientX,
  y: event.clientY,
});

function copyCurrent(
  store: ViewerStore,
  url: string | null | undefined,
  copy: (url: string) => Promise<void>,
) {
  if (!url) return;
  copy(url).then(
    () => store.operations.markCopied(),
    (error: unknown) => void logger.error(`Failed to copy attachment image: ${errorMessage(error)}`),
  );
}

export function AttachmentViewer({
  attachments,
  initialIndex,
  onClose,
  onDelete,
  copyImage = copyImageToClipboard,
}: AttachmentViewerProps) {
  const { t } = useTranslation();
  const store = useScopedStore(() => createViewerStore(initialIndex), []);
  const state = useStoreValue(store, "viewer");
  const imageRef = useRef<HTMLImageElement>(null);
  const count = attachments.length;
  const current = attachments[state.index];
  const ops = store.operations;

  // No images left closes the viewer; a position past the end (after a delete) moves to the last.
  useEffect(() => {
    if (count === 0) onClose();
    else if (state.index >= count) ops.show({ index: count - 1, now: Date.now() });
  }, [count, state.index, onClose, ops]);

  const latest = useRef({ count, current, onDelete, copyImage });
  useEffect(() => {
    latest.current = { count, current, onDelete, copyImage };
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (store.get("viewer").confirmOpen) return;
      const { count, current, onDelete, copyImage } = latest.current;
      const command = viewerKeyCommand(event, {
        count,
        canDelete: onDelete !== undefined,
        textSelected: (globalThis.getSelection?.()?.toString() ?? "") !== "",
      });
      if (command === null) return;
      const geometry = () => geometryOf(imageRef.current);
      const now = Date.now();
      switch (command) {
        case "previous":
          return ops.previous({ count, now });
        case "next":
          return ops.next({ count, now });
        case "delete":
          return ops.setConfirmOpen(true);
        case "resetZoom":
          return ops.resetZoom();
        case "zoomIn":
        case "zoomOut":
          return ops.zoomStep({ zoomIn: command === "zoomIn", geometry: geometry() });
        case "copy":
          event.preventDefault();
          return copyCurrent(store, current?.url, copyImage);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [store, ops]);

  // The wheel's default scrolling can only be prevented by a listener that is not passive.
  const hasImage = current !== undefined;
  useEffect(() => {
    const image = imageRef.current;
    if (image === null) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      ops.wheel({
        deltaY: event.deltaY,
        pointer: pointOf(event),
        geometry: geometryOf(image),
        now: Date.now(),
      });
    };
    image.addEventListener("wheel", onWheel, { passive: false });
    return () => image.removeEventListener("wheel", onWheel);
  }, [ops, hasImage]);

  if (current === undefined) return null;

  const onPointerDown = (event: ReactPointerEvent<HTMLImageElement>) => {
    event.stopPropagation();
    if (ops.startDrag(pointOf(event)).result) event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const endDrag = (event: ReactPointerEvent<HTMLImageElement>) => {
    if (state.drag === null) return;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
    ops.endDrag();
  };
  const now = () => Date.now();
  const several = count >= 2;

  return (
    <ShownDialog onClose={onClose}>
      <Dialog.Content
        className="attachment-viewer"
        aria-describedby={undefined}
        onOpenAutoFocus={focusPanel}
        onClick={(event) => {
          if (event.target === event.currentTarget) onClose();
        }}
      >
        <VisuallyHidden.Root asChild>
          <Dialog.Title>attachment preview</Dialog.Title>
        </VisuallyHidden.Root>
        {onDelete !== undefined && (
          <div className="attachment-viewer-controls" style={{ top: "var(--space4)", left: "var(--space4)" }}>
            <Button
              variant="red"
              aria-label={t("attachments.deleteTitle")}
              onClick={() => ops.setConfirmOpen(true)}
            >
              {t("common.delete")}
            </Button>
          </div>
        )}
        <div className="attachment-viewer-controls" style={{ top: "var(--space4)", right: "var(--space4)" }}>
          {current.url && (
            <Button
              aria-label={t("attachments.copyImage")}
              onClick={() => copyCurrent(store, current.url, copyImage)}
            >
              {state.copied ? t("attachments.copied") : t("attachments.copy")}
            </Button>
          )}
          <Button circular aria-label={t("attachments.closePreview")} onClick={onClose}>
            ✕
          </Button>
        </div>
        <img
          ref={imageRef}
          className="attachment-viewer-image"
          src={current.url ?? undefined}
          alt="attachment preview"
          draggable={false}
          style={{
            transform: `translate(${state.offset.x}px, ${state.offset.y}px) scale(${state.scale})`,
            cursor: state.scale > 1 ? "grab" : "zoom-in",
          }}
          onPointerDown={onPointerDown}
          onPointerMove={(event) => {
            // Laying out the image is only worth it while it is being dragged.
            if (state.drag !== null)
              ops.dragTo({ pointer: pointOf(event), geometry: geometryOf(imageRef.current) });
          }}
          onPointerUp={endDrag}
          onPointerCancel={endDrag}
          onDoubleClick={(event) =>
            ops.doubleClick({ pointer: pointOf(event), geometry: geometryOf(imageRef.current) })
          }
        />
        {several && (
          <>
            <div
              className="attachment-viewer-controls attachment-viewer-side"
              style={{ left: "var(--space4)" }}
            >
              <Button
                circular
                aria-label={t("common.previous")}
                onClick={() => ops.previous({ count, now: now() })}
              >
                ‹
              </Button>
            </div>
            <div
              className="attachment-viewer-controls attachment-viewer-side"
              style={{ right: "var(--space4)" }}
            >
              <Button circular aria-label={t("common.next")} onClick={() => ops.next({ count, now: now() })}>
                ›
              </Button>
            </div>
            <Text className="attachment-viewer-counter" size={3}>
              {state.index + 1} / {count}
            </Text>
          </>
        )}
        {state.confirmOpen && onDelete !== undefined && (
          <ConfirmDialog
            title={t("attachments.deleteTitle")}
            message={t("attachments.deleteConfirm")}
            confirmLabel={t("common.delete")}
            zIndex={confirmZIndex}
            onConfirm={() => {
              ops.setConfirmOpen(false);
              onDelete(current.id);
            }}
            onClose={() => ops.setConfirmOpen(false)}
          />
        )}
      </Dialog.Content>
    </ShownDialog>
  );
}
