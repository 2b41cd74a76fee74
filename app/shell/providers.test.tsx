// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dbHostForFile } from "../db/testHost";
import { dateLabel } from "../stores/page/dateLabel";
import { DeviceSettingsFile } from "../stores/device/deviceSettingsFile";
import { createSettingsStore, type SettingsStore } from "../stores/page/settingsStore";
import { i18n, useTranslation } from "../ui";
import { uiTestSetup } from "../ui/uiTestSupport";
import { AppThemeProvider } from "./AppThemeProvider";
import { LanguageProvider } from "./LanguageProvider";
import { type ShellStores, ShellStoresContext } from "./shellStores";

dbHostForFile();
const { render } = uiTestSetup();

/** A colour-scheme query whose answer the test sets, telling its listeners as the system does. */
function systemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const list = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  };
  window.matchMedia = ((q: string) =>
    q === "(prefers-color-scheme: dark)" ? list : { matches: false }) as unknown as typeof window.matchMedia;
  return (next: boolean) => {
    dark = next;
    for (const l of listeners) l();
  };
}

async function settingsStore(): Promise<SettingsStore> {
  const store = createSettingsStore(new DeviceSettingsFile());
  await store.operations.load();
  // Every test starts from the defaults, whatever an earlier one stored in the file.
  await store.operations.setThemePref("system");
  await store.operations.setLangPref("system");
  return store;
}

function mountWith(settings: SettingsStore, children: React.ReactNode) {
  const stores = { settings: () => settings } as Partial<ShellStores> as ShellStores;
  return render(<ShellStoresContext.Provider value={stores}>{children}</ShellStoresContext.Provider>);
}

const painted = () => ({
  stored: localStorage.getItem("qira:theme-resolved"),
  background: document.documentElement.style.backgroundColor,
  scheme: document.documentElement.getAttribute("data-theme"),
});

beforeEach(() => localStorage.clear());
afterEach(() => document.documentElement.removeAttribute("style"));

describe("the theme provider", () => {
  it("with the system preference follows every change of the system's scheme", async () => {
    const setSystem = systemScheme(true);
    const settings = await settingsStore();
    await mountWith(settings, <AppThemeProvider />);
    expect(painted()).toEqual({ stored: "dark", background: "#1e1e1e", scheme: "dark" });
    await act(async () => setSystem(false));
    expect(painted()).toEqual({ stored: "light", background: "#f4f3f1", scheme: "light" });
    await act(async () => setSystem(true));
    expect(painted()).toEqual({ stored: "dark", background: "#1e1e1e", scheme: "dark" });
    // A fixed preference no longer follows the system.
    await act(async () => settings.operations.setThemePref("light"));
    await act(async () => setSystem(false));
    await act(async () => setSystem(true));
    expect(painted()).toEqual({ stored: "light", background: "#f4f3f1", scheme: "light" });
  });

  it("a storage that refuses writes still paints the window", async () => {
    systemScheme(true);
    const settings = await settingsStore();
    vi.stubGlobal("localStorage", {
      getItem: () => null,
      setItem: () => {
        throw new Error("quota");
      },
    });
    try {
      await mountWith(settings, <AppThemeProvider />);
      expect(painted()).toEqual({ stored: null, background: "#1e1e1e", scheme: "dark" });
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("the language provider", () => {
  it("switches the texts, the date labels and the document's language as soon as the preference changes", async () => {
    systemScheme(false);
    const settings = await settingsStore();
    await act(async () => settings.operations.setLangPref("en"));
    function Title() {
      const { t } = useTranslation();
      return <span id="title">{t("common.close")}</span>;
    }
    await mountWith(
      settings,
      <LanguageProvider>
        <Title />
      </LanguageProvider>,
    );
    const day = Date.UTC(2026, 0, 31, 12);
    const en = dateLabel({ created_at: day });
    expect(document.getElementById("title")!.textContent).toBe("Close");
    expect(document.documentElement.lang).toBe("en");
    await act(async () => settings.operations.setLangPref("fi"));
    expect(i18n.language).toBe("fi");
    expect(document.documentElement.lang).toBe("fi");
    expect(document.getElementById("title")!.textContent).toBe(i18n.t("common.close", { lng: "fi" }));
    expect(document.getElementById("title")!.textContent).not.toBe("Close");
    expect(dateLabel({ created_at: day + 1 })).toBe(
      new Intl.DateTimeFormat("fi", {
        year: "numeric",
        month: "2-digit",
        day: "2-digit",
      }).format(day),
    );
    expect(dateLabel({ created_at: day + 1 })).not.toBe(en);
  });
});
