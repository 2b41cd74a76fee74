// A row of a bold label over a secondary description, with a switch on the right.
import { Switch } from "../../ui/Switch";
import { Text } from "../../ui/Text";

export interface SwitchRowProps {
  label: string;
  description: string;
  checked: boolean;
  disabled?: boolean;
  onCheckedChange: (checked: boolean) => void;
}

export function SwitchRow({ label, description, checked, disabled, onCheckedChange }: SwitchRowProps) {
  return (
    <div className="settings-switch-row">
      <div className="settings-switch-text">
        <Text size={3} weight={600}>
          {label}
        </Text>
        <Text size={2} color="color10">
          {description}
        </Text>
      </div>
      <Switch aria-label={label} checked={checked} disabled={disabled} onCheckedChange={onCheckedChange} />
    </div>
  );
}
