// Whether this run has a session bus with the desktop services the tests need (scripts/test.sh runs
// the unit tests inside scripts/session-services.sh, which provides both).
import { execFileSync } from "node:child_process";

export const hasSessionBus = Boolean(process.env.DBUS_SESSION_BUS_ADDRESS);

export function hasSecretService(): boolean {
  if (!hasSessionBus) return false;
  try {
    execFileSync("secret-tool", ["search", "service", "pemra-probe"], { stdio: "ignore", timeout: 5000 });
    return true;
  } catch {
    return false;
  }
}
