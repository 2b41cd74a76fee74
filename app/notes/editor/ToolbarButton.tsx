// One button of the formatting toolbar: an icon, its label as tooltip and accessible name. A press
// never takes focus from the editor; a blocked button stays in place, dimmed, and does nothing.
import type { LucideIcon } from "lucide-react";

export interface ToolbarButtonProps {
  Icon: LucideIcon;
  label: string;
  active: boolean;
  blocked: boolean;
  onPress: () => void;
}

export function ToolbarButton({ Icon, label, active, blocked, onPress }: ToolbarButtonProps) {
  return (
    <button
      type="button"
      className="toolbar-button"
      title={label}
      aria-label={label}
      aria-pressed={active}
      aria-disabled={blocked || undefined}
      data-active={active ? "" : undefined}
      data-blocked={blocked ? "" : undefined}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => {
        if (!blocked) onPress();
      }}
    >
      <Icon size={16} aria-hidden />
    </button>
  );
}
