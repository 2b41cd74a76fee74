// The badges hung over a card's top edge: project, shared, owner, archived and reminder.
import { Bell, Share2 } from "lucide-react";
import type { MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import type { NoteRow } from "../../db/rows";
import { useMinuteNow } from "../../stores/page/minuteTicker";
import { formatReminderRelative } from "../../stores/reminders/reminderTime";
import { isLightColor } from "./isLightColor";

export interface NoteBadgesProps {
  note: Pick<NoteRow, "archived" | "reminder_at">;
  projectName?: string;
  projectColor?: string;
  ownerName?: string;
  shared?: boolean;
  onProjectPress: () => void;
}

/** Redrawn every minute, so the relative time and the overdue state follow the clock. */
function ReminderPill({ at }: { at: number }) {
  const { t, i18n } = useTranslation();
  const { now } = useMinuteNow();
  const overdue = at <= now;
  return (
    <span className="note-pill" data-pill="reminder" data-overdue={overdue ? "" : undefined}>
      <Bell size={11} aria-hidden />
      {overdue ? t("reminder.overdue") : formatReminderRelative(at, now, i18n.language)}
    </span>
  );
}

export function NoteBadges({
  note,
  projectName,
  projectColor,
  ownerName,
  shared,
  onProjectPress,
}: NoteBadgesProps) {
  const { t } = useTranslation();
  const project = projectColor && projectName ? { name: projectName, color: projectColor } : null;
  const reminder = note.reminder_at;
  if (!project && !shared && !ownerName && note.archived !== 1 && reminder === null) return null;
  const pressProject = (event: MouseEvent) => {
    event.stopPropagation();
    onProjectPress();
  };
  return (
    <div className="note-badges">
      {project && (
        <span
          className="note-pill"
          data-pill="project"
          role="button"
          style={{ background: project.color, color: isLightColor(project.color) ? "#000" : "#fff" }}
          onClick={pressProject}
        >
          {project.name}
        </span>
      )}
      {shared && (
        <span className="note-pill" data-pill="shared">
          <Share2 size={12} aria-hidden />
        </span>
      )}
      {ownerName && (
        <span className="note-pill" data-pill="owner">
          {ownerName}
        </span>
      )}
      {note.archived === 1 && (
        <span className="note-pill" data-pill="archived">
          {t("notes.archived")}
        </span>
      )}
      {reminder !== null && <ReminderPill at={reminder} />}
    </div>
  );
}
