// What changed in each release, and the entries this device has not been shown yet. Each
// version's notes show once per device: the version last shown is kept in the device settings.
import { clientAppVersion } from "../../api";
import { compareVersions } from "../../db";
import type { DeviceSettingsFile } from "../device/deviceSettingsFile";
import type { RegistryFile } from "../device/registryFile";
import type { SettingsStore } from "./settingsStore";

export interface ReleaseNote {
  version: string;
  /** English only. */
  items: readonly string[];
}

/** Newest first. */
export const releaseNotes: readonly ReleaseNote[] = Object.freeze([
  { version: "1.0.6", items: ["Deleting or leaving a project removes its notes right away"] },
  {
    version: "1.0.5",
    items: [
      "Added the ability to try Pemra without an account",
      "Added user guide on registration",
      "Visual improvements",
    ],
  },
  { version: "1.0.4", items: ["Switching between lists is fast again"] },
  {
    version: "1.0.3",
    items: [
      "Added swipe actions to notes",
      "Added eye candy",
      "Unchecking a task in the Done list now moves it back to Todo instead of turning it into a regular note",
      "Fixed reminders sometimes showing the wrong number of days until they're due",
    ],
  },
  {
    version: "1.0.2",
    items: ["The Members screen explains when a project is only on this device instead of showing an error"],
  },
  { version: "1.0.1", items: ["Optimized the Android bundle size"] },
  { version: "1.0.0", items: ["Public release!"] },
]);

/** The entries up to and including `version`, newest first. */
export function releaseNotesUpTo(version: string): ReleaseNote[] {
  return releaseNotes.filter((note) => compareVersions(note.version, version) <= 0);
}

/** What the gate reads; a part that is not there (yet) stops it. */
export interface ReleaseNotesSources {
  settings?: SettingsStore;
  deviceSettings?: DeviceSettingsFile;
  registry?: RegistryFile;
}

let unseenReleaseNotes: readonly ReleaseNote[] = [];

export function getUnseenReleaseNotes(): readonly ReleaseNote[] {
  return unseenReleaseNotes;
}

export function hasUnseenReleaseNotes(): boolean {
  return unseenReleaseNotes.length > 0;
}

/**
 * Works out the entries to show after the settings store has loaded: those newer than the version
 * last seen; every entry on a device that has been used before without one recorded; on a fresh
 * device nothing, and this version counts as seen.
 */
export async function computeUnseenReleaseNotes(sources: ReleaseNotesSources): Promise<void> {
  unseenReleaseNotes = [];
  const { settings, deviceSettings, registry } = sources;
  if (!settings || !deviceSettings || !registry) return;
  const seen = settings.get("state").releaseNotesSeenVersion;
  if (seen !== "") {
    unseenReleaseNotes = releaseNotesUpTo(clientAppVersion).filter(
      (n) => compareVersions(n.version, seen) > 0,
    );
    return;
  }
  const used = !(await deviceSettings.isEmpty()) || (await registry.read()).accounts.length > 0;
  if (used) unseenReleaseNotes = releaseNotesUpTo(clientAppVersion);
  else await markReleaseNotesSeen(settings);
}

/** Empties the list and records this version as seen; resolves once it is stored. */
export async function markReleaseNotesSeen(settings: SettingsStore): Promise<void> {
  unseenReleaseNotes = [];
  await settings.operations.setReleaseNotesSeenVersion(clientAppVersion);
}
