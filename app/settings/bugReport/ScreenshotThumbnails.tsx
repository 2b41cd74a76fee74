// The row of the screenshots added so far, each with its remove button.
import { useTranslation } from "react-i18next";
import { ImageTiles } from "../../ui/ImageTiles";
import type { Screenshot } from "./screenshot";

export const screenshotThumbSize = 72;

export interface ScreenshotThumbnailsProps {
  screenshots: readonly Screenshot[];
  onRemove: (index: number) => void;
}

export function ScreenshotThumbnails({ screenshots, onRemove }: ScreenshotThumbnailsProps) {
  const { t } = useTranslation();
  return (
    <ImageTiles
      tiles={screenshots.map((shot) => ({ url: shot.uri, alt: "" }))}
      size={screenshotThumbSize}
      removeLabel={t("bugReport.removeScreenshot")}
      onRemove={onRemove}
    />
  );
}
