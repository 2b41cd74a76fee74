// Every note with a reminder, in a feed of the panel's own that lives while the panel is shown
// and is registered meanwhile, so that note changes reach it.
import { useCallback, useEffect, useMemo } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NoteFilter } from "../../db";
import { isAbortError } from "../../state/corvel";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { createFeedStore } from "../../stores/feeds/feedStore";
import { Text } from "../../ui/Text";
import { FeedPanelLayout } from "./FeedPanelLayout";
import { useNoteServices } from "../noteServices";
import { useCloseOnProjectChange, usePanelJump } from "./panelHooks";
import { useFeedScroller } from "../feed/useFeedScroller";
import { useNoteFeed } from "../feed/useNoteFeed";

export const remindersFeedFilter: NoteFilter = Object.freeze({ hasReminder: true });
export const remindersFeedName = "reminders";

export function RemindersFeedPanel() {
  const { t } = useTranslation();
  const services = useNoteServices();
  const store = useScopedStore(() => createFeedStore(services.notesRepo()), []);
  useEffect(() => {
    const unregister = services.feeds().register(remindersFeedName, store);
    store.operations.load(remindersFeedFilter).promise.catch((error: unknown) => {
      if (!isAbortError(error)) logger.warn(`[feed] loading the reminders failed: ${errorMessage(error)}`);
    });
    return unregister;
  }, [services, store]);

  const view = useNoteFeed({ store, filter: remindersFeedFilter });
  const scroller = useFeedScroller(view, { resetKey: remindersFeedName });
  const close = useCallback(() => services.ui().operations.closeReminders(), [services]);
  useCloseOnProjectChange(close);
  const jump = usePanelJump(close);

  return (
    <FeedPanelLayout
      title={
        <Text size={7} weight={700} color="color">
          {t("reminder.feedTitle")}
        </Text>
      }
      view={view}
      scroller={scroller}
      emptyText={t("reminder.feedEmpty")}
      onBack={close}
      onJumpToNote={jump}
    />
  );
}

/** The reminders panel while the UI store has it open. */
export function RemindersPanel() {
  const services = useNoteServices();
  const ui = useMemo(() => services.ui(), [services]);
  const open = useStoreValue(ui, "remindersOpen");
  return open ? <RemindersFeedPanel /> : null;
}
