// One entry of the sidebar's list: its label (the short one while collapsed), selected or not,
// and what follows the label at the right end.
import type { ButtonHTMLAttributes, ReactNode, Ref } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { Text } from "../ui/Text";

export interface SidebarRowProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "color"> {
  label: string;
  shortLabel: string;
  collapsed: boolean;
  selected?: boolean;
  /** A colour token for the label. */
  color?: string;
  /** Before the label (a colour dot). */
  leading?: ReactNode;
  /** At the right end, expanded only (a count). */
  trailing?: ReactNode;
  ref?: Ref<HTMLButtonElement>;
}

export function SidebarRow({
  label,
  shortLabel,
  collapsed,
  selected = false,
  color,
  leading,
  trailing,
  ...rest
}: SidebarRowProps) {
  return (
    <button
      type="button"
      className="ui-row-button sidebar-row"
      data-selected={selected ? "" : undefined}
      aria-current={selected ? "page" : undefined}
      title={collapsed ? label : undefined}
      {...rest}
    >
      {leading}
      {(!collapsed || leading === undefined) && (
        <Text size={3} color={color} weight={selected ? 600 : 400} className="sidebar-row-label">
          {collapsed ? shortLabel : label}
        </Text>
      )}
      {!collapsed && trailing}
    </button>
  );
}

export function SettingsNavRow({ collapsed }: { collapsed: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const onSettings = useLocation().pathname === "/settings";
  return (
    <SidebarRow
      label={t("settings.title")}
      shortLabel={t("sidebar.settingsShort")}
      collapsed={collapsed}
      selected={onSettings}
      onClick={() => void navigate("/settings")}
    />
  );
}

/** The count at the right end of an entry. */
export function CountPill({ count, tone }: { count: number; tone: "neutral" | "blue" }) {
  const style =
    tone === "blue"
      ? { background: "var(--blue10)", color: "white" }
      : { background: "var(--color5)", color: "var(--color11)" };
  return (
    <Text size={1} className="sidebar-pill" style={style}>
      {count}
    </Text>
  );
}
