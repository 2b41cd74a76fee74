// The row of the screenshots added so far, each with its remove button.
import { useTranslation } from "react-i18next";
import type { Screenshot } from "./screenshot";

export const screenshotThumbSize = 72;

export interface ScreenshotThumbnailsProps {
  screenshots: readonly Screenshot[];
  onRemove: (index: number) => void;
}

export function ScreenshotThumbnails({ screenshots, onRemove }: ScreenshotThumbnailsProps) {
  const { t } = useTranslation();
  return (
    <div className="bug-report-thumbs">
      {screenshots.map((shot, index) => (
        <div
          key={shot.uri}
          className="bug-report-thumb"
          style={{ width: screenshotThumbSize, height: screenshotThumbSize }}
        >
          <img src={shot.uri} alt="" draggable={false} />
          <button
            type="button"
            className="bug-report-thumb-remove"
            aria-label={t("bugReport.removeScreenshot")}
            onClick={() => onRemove(index)}
          >
            x
          </button>
        </div>
      ))}
    </div>
  );
}
