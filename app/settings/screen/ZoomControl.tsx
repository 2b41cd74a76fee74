// The window's zoom: "Zoom", a Reset while it is not 100 %, and the bordered group of the minus
// step, the whole percentage and the plus step. The steps stop at the smallest and largest zoom.
import { Minus, Plus } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { zoomSteps } from "../../stores/device/zoom";
import { Button } from "../../ui/Button";
import { Text } from "../../ui/Text";
import "./settings.css";

export interface ZoomControlProps {
  value: number;
  onZoomIn: () => void;
  onZoomOut: () => void;
  onReset: () => void;
}

const tolerance = 1e-9;
const smallest = zoomSteps[0]!;
const largest = zoomSteps[zoomSteps.length - 1]!;

export function ZoomStepButton({
  label,
  disabled,
  onClick,
  children,
}: {
  label: string;
  disabled: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className="settings-zoom-step"
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function ZoomControl({ value, onZoomIn, onZoomOut, onReset }: ZoomControlProps) {
  const { t } = useTranslation();
  const percent = Math.round(value * 100);
  return (
    <div className="settings-card-header">
      <Text size={3}>{t("settings.appearance.zoom")}</Text>
      <div className="settings-zoom-right">
        {Math.abs(value - 1) > tolerance && (
          <Button size={2} variant="borderless" onClick={onReset}>
            {t("settings.appearance.resetZoom")}
          </Button>
        )}
        <div className="settings-zoom-group" role="group" aria-label={t("settings.appearance.zoom")}>
          <ZoomStepButton
            label={t("settings.appearance.zoomOut")}
            disabled={value <= smallest + tolerance}
            onClick={onZoomOut}
          >
            <Minus size={16} aria-hidden />
          </ZoomStepButton>
          <Text size={3} className="settings-zoom-value">{`${percent}%`}</Text>
          <ZoomStepButton
            label={t("settings.appearance.zoomIn")}
            disabled={value >= largest - tolerance}
            onClick={onZoomIn}
          >
            <Plus size={16} aria-hidden />
          </ZoomStepButton>
        </div>
      </div>
    </div>
  );
}
