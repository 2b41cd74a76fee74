// The system notification of a fired reminder, through the page's notification object (which the
// host's replacement turns into its notify command).
import type { HostNotificationClass } from "../../host/notification";
import { osInfo } from "../../host/os-info";
import type { FiredReminder } from "../notes/notesStoreTypes";
import { translate } from "../page/translate";

/** The notification sound of each platform; a platform not listed plays none. */
export const reminderSounds: Readonly<Record<string, string>> = Object.freeze({
  windows: "Default",
  macos: "Ping",
  linux: "message-new-instant",
});

export function reminderSound(platform: string | undefined): string | undefined {
  return platform !== undefined && Object.hasOwn(reminderSounds, platform)
    ? reminderSounds[platform]
    : undefined;
}

/** The page's notification object (the host's replacement once it is installed). */
export function pageNotification(): HostNotificationClass | undefined {
  return (globalThis as { Notification?: HostNotificationClass }).Notification;
}

export interface RaiseOptions {
  Notification?: HostNotificationClass;
  platform?: string;
}

/** One notification per fired reminder: "Reminder", the note's title, the platform's sound. */
export function raiseReminderNotifications(
  fired: readonly FiredReminder[],
  options: RaiseOptions = {},
): void {
  const Notification = options.Notification ?? pageNotification();
  if (!Notification) return;
  const sound = reminderSound(options.platform ?? osInfo()?.platform);
  const title = translate("reminder.title", "Reminder");
  for (const reminder of fired)
    new Notification(title, sound === undefined ? { body: reminder.title } : { body: reminder.title, sound });
}
