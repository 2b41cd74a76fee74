// The device-wide preferences, kept in the device settings file. A setter writes the file first
// and sets the state only once the write is done, so the state never shows a value that was not
// stored.
import { createStore } from "../../state/corvel";
import type { DeviceSettingsFile } from "../device/deviceSettingsFile";

export type ThemePref = "light" | "dark" | "system";
export type LangPref = "en" | "fi" | "system";

export interface SettingsState {
  themePref: ThemePref;
  langPref: LangPref;
  /** "" until a release's notes were seen. */
  releaseNotesSeenVersion: string;
}

const themeKey = "theme";
const languageKey = "language";
const releaseNotesKey = "releaseNotesSeenVersion";

const themes: readonly ThemePref[] = ["light", "dark", "system"];
const languages: readonly LangPref[] = ["en", "fi", "system"];

function oneOf<T extends string>(allowed: readonly T[], value: string | undefined): T | "system" {
  return allowed.find((a) => a === value) ?? "system";
}

export const initialSettings: SettingsState = Object.freeze({
  themePref: "system",
  langPref: "system",
  releaseNotesSeenVersion: "",
});

export function createSettingsStore(file: DeviceSettingsFile) {
  return createStore({ state: { ...initialSettings } }, ({ set, update }) => {
    /** Writes `key`, then puts `field` into the state. */
    async function store<F extends keyof SettingsState>(key: string, field: F, value: SettingsState[F]) {
      await file.set(key, value);
      update("state", (s) => ({ ...s, [field]: value }));
    }
    return {
      load: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (_: undefined, signal: AbortSignal) => {
          const [theme, language, seen] = await Promise.all([
            file.get(themeKey),
            file.get(languageKey),
            file.get(releaseNotesKey),
          ]);
          signal.throwIfAborted();
          set("state", {
            themePref: oneOf(themes, theme),
            langPref: oneOf(languages, language),
            releaseNotesSeenVersion: seen ?? "",
          });
        },
      },
      setThemePref: {
        type: "async",
        concurrency: "enqueue",
        execute: (theme: ThemePref) => store(themeKey, "themePref", theme),
      },
      setLangPref: {
        type: "async",
        concurrency: "enqueue",
        execute: (language: LangPref) => store(languageKey, "langPref", language),
      },
      setReleaseNotesSeenVersion: {
        type: "async",
        concurrency: "enqueue",
        execute: (version: string) => store(releaseNotesKey, "releaseNotesSeenVersion", version),
      },
    };
  });
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;
