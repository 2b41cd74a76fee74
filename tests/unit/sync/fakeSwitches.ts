// The fake server's per-account failure switches.
import { API } from "../flows/apiClient";

export interface SwitchSettings {
  upgrade?: "refuse" | "hang" | "off";
  profile?: "401" | "hang" | "off";
  /** "refuse": every push answers 503 until "off". */
  push?: "refuse" | "off";
  /** The next n manifest or hydrate calls fail with 503; "0" clears. */
  fail_manifest?: string;
  fail_hydrate?: string;
  /** "full": the account's storage counts as used up. */
  storage?: "full" | "off";
  /** "hold": "revoked" pushes wait until "off" sends them. */
  revoked?: "hold" | "off";
}

export async function setSwitches(email: string, settings: SwitchSettings): Promise<void> {
  const query = new URLSearchParams({ email, ...settings });
  const res = await fetch(`${API}/__test/switch?${query}`);
  if (!res.ok) throw new Error(`switch failed: ${res.status} ${await res.text()}`);
}
