// The page's notification object, replaced by one that speaks to the host: `new Notification(...)`
// becomes "plugin:notification|notify", `Notification.requestPermission()` asks the host. A desktop
// notification service needs no permission, so the state turns "granted" as soon as the host says
// that the service is there; until then it reads "default".
import { invoke as hostInvoke } from "./invoke";

export type InvokeFn = (cmd: string, args?: unknown) => Promise<unknown>;
export type HostNotificationPermission = "default" | "denied" | "granted";

export interface HostNotificationOptions {
  body?: string;
  /** The platform's sound name ("message-new-instant" on Linux). */
  sound?: string;
  icon?: string;
}

export interface HostNotificationClass {
  new (title: string, options?: HostNotificationOptions): { readonly title: string; readonly body: string };
  permission: HostNotificationPermission;
  requestPermission(
    callback?: (permission: HostNotificationPermission) => void,
  ): Promise<HostNotificationPermission>;
}

/** A Notification class whose every call goes to the host through `invoke`. */
export function createHostNotification(
  invoke: InvokeFn = hostInvoke,
  initial: HostNotificationPermission = "default",
): HostNotificationClass {
  return class HostNotification {
    static permission: HostNotificationPermission = initial;

    static async requestPermission(
      callback?: (permission: HostNotificationPermission) => void,
    ): Promise<HostNotificationPermission> {
      const answer = String(await invoke("plugin:notification|request_permission"));
      // "prompt" means the user has not decided yet: the state stays undecided.
      if (answer !== "prompt" && answer !== "prompt-with-rationale") {
        HostNotification.permission = answer as HostNotificationPermission;
      }
      callback?.(HostNotification.permission);
      return HostNotification.permission;
    }

    readonly title: string;
    readonly body: string;

    constructor(title: string, options: HostNotificationOptions = {}) {
      this.title = title;
      this.body = options.body ?? "";
      // Not awaited, as with the web view's own object: a failure surfaces as an unhandled rejection.
      void invoke("plugin:notification|notify", { options: { title, ...options } });
    }
  };
}

/**
 * Puts the host's notification object in place of the page's and asks the host once whether the
 * notification service is there; when it is, the permission reads "granted" from then on.
 */
export function installHostNotification(
  target: { Notification?: unknown } = globalThis as { Notification?: unknown },
  invoke: InvokeFn = hostInvoke,
): Promise<HostNotificationClass> {
  const cls = createHostNotification(invoke);
  Object.defineProperty(target, "Notification", { value: cls, configurable: true, writable: true });
  return invoke("plugin:notification|is_permission_granted").then(
    (granted) => {
      if (granted === true && cls.permission === "default") cls.permission = "granted";
      return cls;
    },
    () => cls,
  );
}
