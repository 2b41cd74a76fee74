// @vitest-environment happy-dom
// The settings screen over the real settings, sync and UI stores, the sessions feature and the
// Data card's store, with a profile and notes store holding given values.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { logger } from "../../host/logger";
import { closeDatabase, openDatabase } from "../../db/database";
import { addProject, ARCHIVE_USER, archiveSpace } from "../../docs/archiveTestSupport";
import { LanguageProvider } from "../../shell/LanguageProvider";
import type { DeviceSession } from "../../stores/features/sessionsTables";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { settingsScreenTree, type SettingsScreenSetup } from "./settingsScreenTestSupport";
import { StorageCard } from "../account/StorageCard";

// The host's file dialogs answer from this queue, one JSON value a line.
const queueDir = path.join(process.env.TMPDIR ?? "/tmp", `pemra-settings-${process.pid}-${Date.now()}`);
mkdirSync(queueDir, { recursive: true });
const queue = path.join(queueDir, "queue");
const host = harnessForFile({ env: { PEMRA_TEST_DIALOG_QUEUE: queue } });
const answer = (...answers: (string | null)[]) =>
  writeFileSync(queue, answers.map((a) => JSON.stringify(a)).join("\n") + "\n");
const dialogRequests = () =>
  existsSync(`${queue}.requests`)
    ? readFileSync(`${queue}.requests`, "utf8").split("\n").filter(Boolean).length
    : 0;

const { render } = uiTestSetup();
afterEach(() => closeDatabase());
type Sync = ReturnType<typeof settingsScreenTree>["sync"];

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 5)));
const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button")].find(
    (b) => b.textContent === label || b.getAttribute("aria-label") === label,
  );

async function show(setup: SettingsScreenSetup = {}) {
  const made = settingsScreenTree(setup, (node) => <LanguageProvider>{node}</LanguageProvider>);
  await render(made.tree);
  return made;
}

const session = (sessionId: string, current: boolean): DeviceSession => ({
  sessionId,
  deviceName: current ? "This laptop" : "Old phone",
  createdAtMs: 1,
  lastActiveMs: Date.now(),
  lastIp: null,
  clientVersion: null,
  current,
  status: "active",
});

describe("SettingsScreen", () => {
  // The zoom is kept in the page's local storage; every test starts at 100 %.
  beforeEach(() => localStorage.clear());

  const everywhere = ["Settings", "Storage", "Appearance", "Language", "Data", "Export", "Import", "About"];
  const accountOnly = [
    "Edit Profile",
    "Verification Code",
    "Sessions & devices",
    "Refresh from server",
    "Report a bug",
    "Security",
    "Change Password",
    "Delete Account",
    "Log Out",
  ];
  const notebookOnly = ["Local notebook", "Create account", "Delete notebook"];
  it.each([
    { mode: "an account", localOnly: false, shown: accountOnly, hidden: notebookOnly },
    { mode: "a local notebook", localOnly: true, shown: notebookOnly, hidden: accountOnly },
  ])("for $mode shows what it can use and nothing else", async ({ localOnly, shown, hidden }) => {
    await show({ localOnly });
    const present = (part: string) => text().includes(part) || button(part) !== undefined;
    for (const part of [...everywhere, ...shown]) expect(present(part), part).toBe(true);
    for (const part of hidden) expect(present(part), part).toBe(false);
  });

  it("hides the verification card while no fingerprint is known", async () => {
    await show({ profile: { fingerprint: "" } });
    expect(text()).not.toContain("Verification Code");
    expect(text()).toContain("Ann Example");
  });

  it("shows (not set) for a profile without a name", async () => {
    await show({ profile: { name: "" } });
    expect(text()).toContain("(not set)");
  });
  it.each([
    { zoom: 1, reset: false, minus: true, plus: true },
    { zoom: 0.5, reset: true, minus: false, plus: true },
    { zoom: 2, reset: true, minus: true, plus: false },
  ])(
    "at $zoom the zoom control offers reset $reset, minus $minus, plus $plus",
    async ({ zoom, ...offered }) => {
      const { ui } = await show();
      while (ui.get("zoomFactor") > zoom + 1e-9) act(() => ui.operations.zoomOut());
      while (ui.get("zoomFactor") < zoom - 1e-9) act(() => ui.operations.zoomIn());
      await settle();
      expect(text()).toContain(`${Math.round(zoom * 100)}%`);
      expect(button("Reset") !== undefined).toBe(offered.reset);
      const minus = button("Zoom out")!;
      const plus = button("Zoom in")!;
      expect([!minus.disabled, !plus.disabled]).toEqual([offered.minus, offered.plus]);
      // An inert step changes nothing.
      await click(offered.minus ? plus : minus);
      expect(ui.get("zoomFactor")).toBe(offered.minus ? (offered.plus ? 1.1 : 2) : 0.5);
    },
  );

  it("zooms in a step and back to 100 % by Reset", async () => {
    const { ui } = await show();
    await click(button("Zoom in")!);
    expect(text()).toContain("110%");
    await click(button("Reset")!);
    expect(ui.get("zoomFactor")).toBe(1);
    expect(button("Reset")).toBeUndefined();
  });

  it("applies a theme and a language choice through the settings store, the texts at once", async () => {
    const { settings } = await show();
    const radio = (label: string) =>
      [...document.querySelectorAll("[role=radio]")].find((r) => r.textContent === label)!;
    expect(radio("System").getAttribute("aria-checked")).toBe("true");
    await click(radio("Dark"));
    await settle();
    expect(radio("Dark").getAttribute("aria-checked")).toBe("true");
    await click(radio("Suomi"));
    await settle();
    expect(settings.get("state")).toMatchObject({ themePref: "dark", langPref: "fi" });
    expect(radio("Suomi").getAttribute("aria-checked")).toBe("true");
    expect(document.querySelector("[role=heading]")!.textContent).toBe("Asetukset");
  });

  describe("the refresh from the server", () => {
    it.each([
      { what: "a reconcile planning", run: (s: Sync) => s.operations.setReconcilePhase("projects") },
      { what: "notes being hydrated", run: (s: Sync) => s.operations.setReconcilePhase("notes") },
      {
        what: "an attachment download the user did not start",
        run: (s: Sync) => s.operations.setAttachmentProgress({ downloaded: 1, total: 3 }),
      },
    ])("is busy during $what and free again after", async ({ run }) => {
      const { sync } = await show();
      expect(button("Refresh from server")!.disabled).toBe(false);
      act(() => run(sync));
      expect(button("Refresh from server")!.disabled).toBe(true);
      expect(button("Refresh from server")!.querySelector("[role=status]")).not.toBeNull();
      act(() => {
        sync.operations.setReconcilePhase("done");
        sync.operations.setAttachmentProgress({ downloaded: 3, total: 3 });
      });
      expect(button("Refresh from server")!.disabled).toBe(false);
    });

    it("asks first, then forces a reconcile; a failure is logged and shown in the language in use, the next try clears it", async () => {
      const logged = vi.spyOn(logger, "error").mockResolvedValue(undefined);
      const forceReconcile = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(undefined);
      const { settings } = await show({ services: { engine: () => ({ forceReconcile }) } });
      await click(button("Refresh from server")!);
      expect(text()).toContain("Re-download every note and attachment from the server?");
      expect(forceReconcile).not.toHaveBeenCalled();
      const confirm = () => [...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")].at(-1)!;
      await click(confirm());
      await settle();
      expect(forceReconcile).toHaveBeenCalledTimes(1);
      expect(document.querySelector("[role=dialog]")).toBeNull();
      expect(text()).toContain("Refresh failed. Check your connection and try again.");
      expect(logged).toHaveBeenCalledWith("Refresh failed: offline");
      await act(async () => settings.operations.setLangPref("fi"));
      expect(text()).toContain("Päivitys epäonnistui.");
      await act(async () => settings.operations.setLangPref("en"));
      await click(button("Refresh from server")!);
      await click(confirm());
      await settle();
      expect(forceReconcile).toHaveBeenCalledTimes(2);
      expect(text()).not.toContain("Refresh failed");
    });

    it("does nothing without a running engine", async () => {
      await show({ services: { engine: () => null } });
      await click(button("Refresh from server")!);
      await click([...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")].at(-1)!);
      await settle();
      expect(document.querySelector("[role=dialog]")).toBeNull();
      expect(text()).not.toContain("Refresh failed");
    });
  });

  it("confirms what the sessions panel asks: confirm runs it and closes, cancel only closes", async () => {
    await show({ sessions: [session("me", true), session("old", false)] });
    await click(document.querySelector(".settings-card-toggle")!);
    // A row being revoked has its button disabled.
    const revoking = () => button("Revoke")!.disabled;
    await click(button("Revoke")!);
    expect(text()).toContain("Revoke this device?");
    await click(button("Cancel")!);
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(revoking()).toBe(false);
    await click(button("Revoke")!);
    await click([...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")].at(-1)!);
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(revoking()).toBe(true);
  });
});

describe("StorageCard", () => {
  it.each([
    { used: 50, limit: 0, shown: null },
    { used: 50, limit: -1, shown: null },
    {
      used: 899,
      limit: 1000,
      shown: { percent: "90%", fill: "var(--blue10)", sizes: "899 B of 1000 B used" },
    },
    {
      used: 900,
      limit: 1000,
      shown: { percent: "90%", fill: "var(--red10)", sizes: "900 B of 1000 B used" },
    },
    {
      used: 1500,
      limit: 1000,
      shown: { percent: "100%", fill: "var(--red10)", sizes: "1 KB of 1000 B used" },
    },
  ])("$used of $limit", async ({ used, limit, shown }) => {
    await render(<StorageCard bytesUsed={used} bytesLimit={limit} noteCount={1} />);
    const card = document.querySelector("section");
    if (shown === null) return expect(card).toBeNull();
    expect(card!.textContent).toContain(shown.percent);
    const fill = card!.querySelector<HTMLElement>(".ui-progress-fill")!;
    expect(fill.style.background).toBe(shown.fill);
    expect(card!.textContent).toContain(shown.sizes);
    expect(card!.textContent).toContain("1 note");
  });
});

describe("the Data card", () => {
  it("clears the last import's result when Import is pressed, before the file dialog answers", async () => {
    const space = archiveSpace(await openDatabase(`settings-data-${Date.now()}.db`));
    await addProject(space, "Garden");
    const parts = {
      ...space,
      attachmentsDir: path.join(host.current.appDataDir, "attachments", "settings"),
      userId: ARCHIVE_USER,
    };
    const { settings } = await show({
      services: { dataCard: { parts: () => parts, afterImport: async () => {} } },
    });
    const archive = path.join(queueDir, "export.zip");
    answer(archive);
    await click(button("Export")!);
    await act(() => vi.waitFor(() => expect(button("Export")!.disabled).toBe(false)));
    expect(existsSync(archive)).toBe(true);

    // Bringing the same archive back in skips the project that is already there.
    const scrolled = vi.spyOn(Element.prototype, "scrollIntoView");
    const card = () =>
      [...document.querySelectorAll("section")].find((c) => c.textContent?.startsWith("Data"));
    answer(archive);
    await click(button("Import")!);
    await act(() => vi.waitFor(() => expect(document.querySelector("[role=dialog]")).not.toBeNull()));
    await click([...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")].at(-1)!);
    await act(() => vi.waitFor(() => expect(text()).toContain("Skipped 1 project (already present).")));
    // The result is brought into view: the import started from a dialog over the screen.
    expect(scrolled.mock.contexts.at(-1)).toBe(card());
    // It is kept as counts: a switch of the language words it anew.
    await act(async () => settings.operations.setLangPref("fi"));
    expect(text()).toContain("Ohitettiin 1 projekti (jo olemassa).");
    await act(async () => settings.operations.setLangPref("en"));

    answer(null);
    const asked = dialogRequests();
    await click(button("Import")!);
    expect(text()).not.toContain("Skipped");
    await act(() => vi.waitFor(() => expect(dialogRequests()).toBe(asked + 1)));
    await settle();
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(document.querySelector("[role=alert]")).toBeNull();
    scrolled.mockRestore();
  });
});
