// notes/dialogs/: the dialogs a note card opens: the reminder dialog with its presets, the move to
// another project with its targets, and the debug view of a note.

// Sets a note's reminder from a preset or a typed date and time, always in the future. The dialog
// redraws every minute, so the presets and the check of the field follow the clock; the field's
// date and time are written as the presets' times are, in the app's language.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { useMinuteNow } from "../../stores/page/minuteTicker";
import { nextFullHour } from "../../stores/reminders/reminderTime";
import { Button } from "../../ui/Button";
import { DialogFrame } from "../../ui/DialogFrame";
import { Text } from "../../ui/Text";
import { useNoteServices } from "../noteServices";
import { formatReminderField, parseReminderField, reminderPresetOptions } from "./reminderPresets";
import "./noteDialogs.css";

export interface ReminderDialogProps {
  noteId: string;
  onClose: () => void;
}

export function ReminderDialog({ noteId, onClose }: ReminderDialogProps) {
  const { t, i18n } = useTranslation();
  const services = useNoteServices();
  const { now, refresh } = useMinuteNow();
  const language = i18n.language;
  const [text, setText] = useState(() => formatReminderField(nextFullHour(now), language));
  const choosing = useRef(false);

  const valid = parseReminderField(text, language) > now;
  const presets = reminderPresetOptions(t, language, now);

  const choose = (reminderAt: number) => {
    if (choosing.current) return;
    choosing.current = true;
    void (async () => {
      try {
        await services.notes().operations.setReminder({ id: noteId, reminderAt }).promise;
        await services.reminderScheduler()?.requestPermission();
      } catch (error) {
        logger.warn(`setting the reminder of ${noteId} failed: ${errorMessage(error)}`);
      } finally {
        onClose();
      }
    })();
  };

  return (
    <DialogFrame
      title={t("reminder.title")}
      width={320}
      panelStyle={{ gap: "var(--space2)" }}
      onClose={onClose}
    >
      {presets.map((preset) => (
        <Button key={preset.key} className="note-dialog-choice" onClick={() => choose(preset.resolve())}>
          {preset.label}
        </Button>
      ))}
      <div style={{ display: "flex", gap: "var(--space2)", paddingTop: "var(--space2)" }}>
        {/* Text in the app's language, as the presets' times: the engine's date field would
            follow the system's locale. */}
        <input
          type="text"
          className="reminder-field"
          aria-label={t("reminder.title")}
          spellCheck={false}
          autoComplete="off"
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            refresh();
          }}
        />
        <Button
          variant="active"
          disabled={!valid}
          onClick={() => {
            // The time may have passed since the last drawing.
            const at = parseReminderField(text, language);
            if (at > Date.now()) choose(at);
          }}
        >
          {t("common.save")}
        </Button>
      </div>
      {!valid && (
        <Text as="div" size={2} color="red10">
          {t("reminder.pastTime")}
        </Text>
      )}
    </DialogFrame>
  );
}
