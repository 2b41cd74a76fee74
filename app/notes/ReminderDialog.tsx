// Sets a note's reminder from a preset or a typed date and time, always in the future. The dialog
// redraws every minute, so the presets and the check of the field follow the clock.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../api/errors";
import { logger } from "../api/logger";
import { useMinuteNow } from "../stores/minuteTicker";
import { nextFullHour } from "../stores/reminderTime";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";
import { Text } from "../ui/Text";
import { useNoteServices } from "./noteServices";
import { fromDateTimeLocal, reminderPresetOptions, toDateTimeLocal } from "./reminderPresets";
import "./noteDialogs.css";

export interface ReminderDialogProps {
  noteId: string;
  onClose: () => void;
}

export function ReminderDialog({ noteId, onClose }: ReminderDialogProps) {
  const { t, i18n } = useTranslation();
  const services = useNoteServices();
  const { now, refresh } = useMinuteNow();
  const [value, setValue] = useState(() => toDateTimeLocal(nextFullHour(now)));
  const choosing = useRef(false);

  const valid = fromDateTimeLocal(value) > now;
  const presets = reminderPresetOptions(t, i18n.language, now);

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
        <input
          type="datetime-local"
          className="reminder-field"
          aria-label={t("reminder.title")}
          value={value}
          min={toDateTimeLocal(now)}
          onChange={(event) => {
            setValue(event.target.value);
            refresh();
          }}
        />
        <Button
          variant="active"
          disabled={!valid}
          onClick={() => {
            // The time may have passed since the last drawing.
            const at = fromDateTimeLocal(value);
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
