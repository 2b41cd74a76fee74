// One tab of the notes screen's header: an equal share of the row, underlined while active. The
// shares grow to fit the longest label while the row has room; a label that still does not fit is
// cut with an ellipsis inside its own tab (the whole label is its title).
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
      title={label}
      data-active={active ? "" : undefined}
      onClick={onPress}
    >
      <span className="notes-tab-label" data-label={label}>
        {label}
      </span>
    </button>
  );
}
