// An account's data-key set in the operating system's credential store, between runs. Its lines go
// straight to the host log, never through the logger facade, so they never enter the log ring;
// only a byte count is ever logged, never the key.
import { errorMessage } from "../../api/errors";
import { callerLocation, hostLogLevel, sendHostLog } from "../../host/logger";
import { asBytes, invoke } from "../../host/invoke";

/** The application identifier, the credential store's service name for every entry. */
export const keychainService = "app.pemra.desktop";

function hostLog(level: number, message: string): Promise<void> {
  // Frames: callerLocation, hostLog, the keychain method.
  return sendHostLog(invoke, level, message, callerLocation(2));
}

export class Keychain {
  private readonly entry: { service: string; user: string };
  // A read started ahead, for the next getDataKey; dropped by any write.
  private ahead: Promise<Uint8Array | null> | undefined;

  /** Without a user id the entry is the login database's own ("data-key"). */
  constructor(userId?: string) {
    this.entry = { service: keychainService, user: userId ? `data-key:${userId}` : "data-key" };
  }

  /** Starts reading the entry now (while the account opens), for the next `getDataKey`. */
  readAhead(): void {
    this.ahead ??= this.read();
  }

  /** The stored data-key set, or null when there is none or the credential store fails. */
  getDataKey(): Promise<Uint8Array | null> {
    const ahead = this.ahead;
    this.ahead = undefined;
    return ahead ?? this.read();
  }

  private async read(): Promise<Uint8Array | null> {
    let key: Uint8Array | null;
    try {
      const answer = await invoke("plugin:keyring|get_secret", this.entry);
      key = answer === null ? null : asBytes(answer);
    } catch (e) {
      void hostLog(hostLogLevel.error, `keychain.getDataKey failed: ${errorMessage(e)}`);
      return null;
    }
    // The line goes with the next log batch; the account's opening does not wait for its answer.
    void hostLog(hostLogLevel.info, `keychain.getDataKey: got ${key ? key.byteLength : "null"} bytes`);
    return key;
  }

  /** Stores the data-key set, replacing any earlier one; a failure propagates. */
  async setDataKey(key: Uint8Array): Promise<void> {
    this.ahead = undefined;
    await hostLog(hostLogLevel.info, `keychain.setDataKey: storing ${key.byteLength} bytes`);
    await invoke("plugin:keyring|set_secret", { ...this.entry, secret: key });
  }

  /** Removes the entry; every failure, a missing entry among them, is ignored. */
  async clearDataKey(): Promise<void> {
    this.ahead = undefined;
    try {
      await invoke("plugin:keyring|delete_secret", this.entry);
    } catch {
      // nothing stored, or the store is away: either way there is nothing to keep
    }
  }
}
