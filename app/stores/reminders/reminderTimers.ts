// The timer adapter of the reminder scheduler: one timer per note with a reminder to come, each
// waking the scheduler at its time. Timers run only while notifications are permitted.
import { invoke as hostInvoke } from "../../host/invoke";
import type { HostNotificationClass, InvokeFn } from "../../host/notification";
import { pageNotification } from "./reminderNotifications";
import type { ScheduledReminder } from "./upcomingReminders";

/** The largest delay a timer accepts; a later reminder wakes the scheduler early. */
export const maxTimerDelayMs = 2_147_483_647;

export interface ReminderTimers {
  requestPermission(): Promise<boolean>;
  sync(reminders: readonly ScheduledReminder[]): Promise<void>;
  cancelAll(): Promise<void>;
}

export interface ReminderTimersOptions {
  onFire: () => void;
  /** The page's notification object; the one on the global object by default. */
  notification?: () => HostNotificationClass | undefined;
  invoke?: InvokeFn;
}

/**
 * The permission as the notification object reads it; while that is undecided ("default", as at
 * page load before the host has answered), the host's own answer.
 */
export async function notificationsPermitted(
  Notification: HostNotificationClass | undefined,
  invoke: InvokeFn = hostInvoke,
): Promise<boolean> {
  const permission = Notification?.permission ?? "default";
  if (permission !== "default") return permission === "granted";
  return (await invoke("plugin:notification|is_permission_granted")) === true;
}

export function createReminderTimers(options: ReminderTimersOptions): ReminderTimers {
  const notification = options.notification ?? pageNotification;
  const invoke = options.invoke ?? hostInvoke;
  const timers = new Map<string, { fireAt: number; handle: ReturnType<typeof setTimeout> }>();

  function cancel(noteId: string): void {
    const entry = timers.get(noteId);
    if (entry === undefined) return;
    clearTimeout(entry.handle);
    timers.delete(noteId);
  }

  return {
    async requestPermission() {
      const Notification = notification();
      if (await notificationsPermitted(Notification, invoke)) return true;
      if (!Notification) return false;
      return (await Notification.requestPermission()) === "granted";
    },

    async sync(reminders) {
      if (!(await notificationsPermitted(notification(), invoke))) return;
      const wanted = new Set(reminders.map((r) => r.noteId));
      for (const noteId of [...timers.keys()]) if (!wanted.has(noteId)) cancel(noteId);
      for (const { noteId, fireAt } of reminders) {
        if (timers.get(noteId)?.fireAt === fireAt) continue;
        cancel(noteId);
        const delay = Math.min(Math.max(fireAt - Date.now(), 0), maxTimerDelayMs);
        const handle = setTimeout(() => {
          timers.delete(noteId);
          options.onFire();
        }, delay);
        timers.set(noteId, { fireAt, handle });
      }
    },

    async cancelAll() {
      for (const noteId of [...timers.keys()]) cancel(noteId);
    },
  };
}
