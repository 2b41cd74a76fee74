// The notes screen's header row: the four tabs, the window's status (the connection indicator,
// handed in by the frame) and the "⋯" button of the filter menu, whose top-right corner opens 4 px
// under the button's bottom-right corner.
import { Ellipsis } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/Button";
import type { MenuPosition } from "./notesScreenState";
import { type NotesTab, notesTabs } from "./notesTabs";
import { TabButton } from "./TabButton";

/** Between the button's bottom and the menu's top. */
export const filterMenuGap = 4;

export interface NotesHeaderProps {
  tab: NotesTab;
  onTab: (tab: NotesTab) => void;
  onFilterMenu: (position: MenuPosition) => void;
  status?: ReactNode;
}

export function NotesHeader({ tab, onTab, onFilterMenu, status }: NotesHeaderProps) {
  const { t } = useTranslation();
  return (
    <div className="notes-header">
      <div className="notes-tabs" role="tablist">
        {notesTabs.map((name) => (
          <TabButton
            key={name}
            label={t(`notes.tabs.${name}`)}
            active={tab === name}
            onPress={() => onTab(name)}
          />
        ))}
      </div>
      <div className="notes-header-gap" />
      {status}
      <Button
        size={3}
        variant="borderless"
        aria-label={t("notes.filterOptions")}
        className="notes-filter-button"
        icon={<Ellipsis size={19} strokeWidth={1} aria-hidden />}
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          onFilterMenu({ x: box.right, y: box.bottom + filterMenuGap });
        }}
      />
    </div>
  );
}
