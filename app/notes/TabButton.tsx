// One tab of the notes screen's header: an equal share of the row, underlined while active.
export interface TabButtonProps {
  label: string;
  active: boolean;
  onPress: () => void;
}

export function TabButton({ label, active, onPress }: TabButtonProps) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      className="notes-tab"
      data-active={active ? "" : undefined}
      onClick={onPress}
    >
      {label}
    </button>
  );
}
