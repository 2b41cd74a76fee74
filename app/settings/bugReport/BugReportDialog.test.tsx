// @vitest-environment happy-dom
// The dialog over the real host (its file dialog answers from a queue, its files are read by the
// host) and the run's fake server. Shrinking needs an engine's canvas, which happy-dom lacks: a
// stand-in that the test releases step by step takes its place (the engines run the real one).
import { appendFileSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { get } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { act } from "react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ownFakeServer } from "../../../tests/fake-server/own";
import { harnessForFile } from "../../../tests/harness";
import { fakeAccount, type FakeAccount } from "../../stores/session/fakeAccountSupport";
import { fakeApi } from "../../stores/notes/notesStoreTestSupport";
import { click, press, uiTestSetup } from "../../ui/uiTestSupport";
import { BugReportDialog } from "./BugReportDialog";
import { BugReportServicesContext } from "./bugReportServices";
import type { BugReportServices } from "./bugReportStore";
import { appendLogLine } from "../../host/logRing";
import { bugReportDiagnostics } from "./bugReport";
import type { Screenshot } from "./screenshot";

const dir = mkdtempSync(path.join(tmpdir(), "pemra-bug-report-"));
const queue = path.join(dir, "dialog-queue");
writeFileSync(queue, "");
harnessForFile({ env: { PEMRA_TEST_DIALOG_QUEUE: queue } });
const { render } = uiTestSetup();

/** A GET of the fake server's test endpoints from Node: happy-dom's fetch applies the page's CORS rules. */
function loopbackFetch(url: string): Promise<{ json(): Promise<unknown> }> {
  return new Promise((resolve, reject) => {
    get(url, (res) => {
      let body = "";
      res.on("data", (c: Buffer) => (body += c.toString("utf8")));
      res.on("end", () => resolve({ json: async () => JSON.parse(body) as unknown }));
    }).on("error", reject);
  });
}

beforeAll(() => {
  vi.stubGlobal("fetch", loopbackFetch);
  (window as unknown as { __PEMRA_OS__: unknown }).__PEMRA_OS__ = {
    platform: "linux",
    version: "6.1.0",
    arch: "x86_64",
  };
});

/** Image files the file dialog will hand out next, in one answer. */
function queuePick(count: number): void {
  const paths = Array.from({ length: count }, (_, i) => {
    const file = path.join(dir, `shot-${Math.random().toString(36).slice(2)}-${i}.png`);
    writeFileSync(file, Uint8Array.of(137, 80, 78, 71, i));
    return file;
  });
  appendFileSync(queue, JSON.stringify(paths) + "\n");
}

/** A shrink that waits until the test lets it finish, and remembers what it got. */
function heldShrink() {
  const waiting: (() => void)[] = [];
  let made = 0;
  const shrink = (bytes: Uint8Array) =>
    new Promise<Screenshot>((resolve) =>
      waiting.push(() => resolve({ bytes, width: 1, height: 1, uri: `blob:shot-${++made}` })),
    );
  return {
    shrink,
    pending: () => waiting.length,
    async releaseAll() {
      while (waiting.length > 0) await act(async () => waiting.shift()!());
    },
  };
}

let account: FakeAccount;
beforeEach(async () => {
  ownFakeServer();
  account = await fakeAccount();
});

async function show(options: { instantShrink?: boolean } = {}) {
  const held = heldShrink();
  const toasts: string[] = [];
  const released: string[] = [];
  const services: BugReportServices = {
    submitBugReport: (report) => account.api.submitBugReport(report),
    showToast: (message) => toasts.push(message),
    shrinkScreenshot: options.instantShrink
      ? async (bytes) => ({ bytes, width: 1, height: 1, uri: `blob:${Math.random()}` })
      : held.shrink,
    bugReportDiagnostics,
    appVersion: "1.0.5",
    releaseUri: (uri) => released.push(uri),
  };
  const onClose = vi.fn();
  await render(
    <BugReportServicesContext.Provider value={services}>
      <BugReportDialog accountEmail={account.email} onClose={onClose} />
    </BugReportServicesContext.Provider>,
  );
  return { held, toasts, released, onClose };
}

const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]')!;
const button = (label: string) =>
  [...dialog().querySelectorAll("button")].find((b) => b.textContent === label) as
    HTMLButtonElement | undefined;
const field = () => dialog().querySelector("textarea")!;
const thumbnails = () => dialog().querySelectorAll(".ui-image-tile").length;
const settle = (ms = 300) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));

async function type(value: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(field(), value);
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Pastes into the description; returns whether the paste's normal action was stopped. */
async function paste(items: (File | string)[]): Promise<boolean> {
  const data = new DataTransfer();
  for (const item of items) {
    if (typeof item === "string") data.setData("text/plain", item);
    else data.items.add(item);
  }
  const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
  await act(async () => field().dispatchEvent(event));
  return event.defaultPrevented;
}

async function waitUntil(check: () => boolean) {
  for (let i = 0; i < 100 && !check(); i++) await settle(50);
  expect(check()).toBe(true);
}

const receivedReports = async (needle: string) =>
  (await (
    await fetch(`${fakeApi}/__test/bug-reports?contains=${encodeURIComponent(needle)}`)
  ).json()) as Record<string, unknown>[];

describe("BugReportDialog", () => {
  it("opens on the focused description; the backdrop does nothing; Escape closes", async () => {
    const f = await show();
    expect(document.activeElement).toBe(field());
    expect(field().maxLength).toBe(10000);
    expect(dialog().textContent).toContain(`We'll reply to ${account.email}.`);
    await click(document.querySelector(".ui-overlay")!);
    expect(f.onClose).not.toHaveBeenCalled();
    await press("Escape");
    expect(f.onClose).toHaveBeenCalledTimes(1);
  });

  it("adds only as many picked images as there is room for, says so, and drops the Add button", async () => {
    const f = await show();
    queuePick(1);
    queuePick(6);
    await click(button("Add screenshot")!);
    await waitUntil(() => f.held.pending() === 1);
    expect(button("Add screenshot")!.disabled).toBe(true);
    await f.held.releaseAll();
    await waitUntil(() => thumbnails() === 1 && !button("Add screenshot")!.disabled);

    await click(button("Add screenshot")!);
    await waitUntil(() => f.held.pending() === 1);
    expect(dialog().textContent).toContain("You can add up to 4 screenshots.");
    // One shrink at a time: each starts when the one before has finished.
    for (let i = 0; i < 100 && thumbnails() < 4; i++) {
      expect(f.held.pending()).toBeLessThanOrEqual(1);
      await f.held.releaseAll();
      await settle(20);
    }
    await waitUntil(() => thumbnails() === 4);
    expect(button("Add screenshot")).toBeUndefined();
    expect(f.held.pending()).toBe(0);

    // The host's dialog was asked for several images of the four kinds.
    const request = JSON.parse(readFileSync(`${queue}.requests`, "utf8").trim().split("\n").at(-1)!);
    expect(request).toMatchObject({
      multiple: true,
      filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "gif", "webp"] }],
    });

    // Removing one releases its URL and clears the message.
    await click(dialog().querySelector('[aria-label="Remove screenshot"]')!);
    expect([thumbnails(), f.released]).toEqual([3, ["blob:shot-1"]]);
    expect(dialog().textContent).not.toContain("You can add up to");
  });

  it("ignores a second image paste while the first shrinks, and lets plain text paste as text", async () => {
    const f = await show();
    const image = (name: string) => new File([Uint8Array.of(1, 2, 3)], name, { type: "image/png" });
    expect(await paste([image("a.png"), "text too"])).toBe(true);
    await waitUntil(() => f.held.pending() === 1);
    expect(await paste([image("b.png"), image("c.png")])).toBe(true);
    await settle(100);
    expect(f.held.pending()).toBe(1);
    await f.held.releaseAll();
    await waitUntil(() => thumbnails() === 1);
    expect(f.held.pending()).toBe(0);

    // Text goes in once the host has said that the clipboard holds no image (the harness has none),
    // at the caret, into the dialog's state, and within the field's limit.
    expect(button("Review")!.disabled).toBe(true);
    expect(await paste(["words"])).toBe(true);
    await waitUntil(() => field().value === "words");
    expect(button("Review")!.disabled).toBe(false);
    field().setSelectionRange(0, 0);
    await paste(["just "]);
    await waitUntil(() => field().value === "just words");
    expect(await paste([new File(["%PDF"], "doc.pdf", { type: "application/pdf" })])).toBe(true);
    await type("x".repeat(9998));
    field().setSelectionRange(9998, 9998);
    await paste(["more"]);
    await waitUntil(() => field().value === "x".repeat(9998) + "mo");
  });

  it("releases a screenshot whose shrinking ends after the dialog closed", async () => {
    const f = await show();
    expect(await paste([new File([Uint8Array.of(1)], "a.png", { type: "image/png" })])).toBe(true);
    await waitUntil(() => f.held.pending() === 1);
    await press("Escape");
    expect(f.onClose).toHaveBeenCalledTimes(1);
    await f.held.releaseAll();
    await settle(50);
    expect(f.released).toEqual(["blob:shot-1"]);
  });

  it("keeps Review off for blanks, sends the trimmed text with the screenshots in the report's order", async () => {
    const f = await show({ instantShrink: true });
    expect(button("Review")!.disabled).toBe(true);
    await type("  \n  ");
    expect(button("Review")!.disabled).toBe(true);
    const marker = `flicker-${account.userId}`;
    await type(`  The sidebar flickers (${marker}).\n `);
    queuePick(2);
    await click(button("Add screenshot")!);
    await waitUntil(() => thumbnails() === 2);
    await click(button("Review")!);
    const preview = dialog().textContent!;
    expect(preview).toContain("This is everything that will be sent to Pemra support.");
    expect(preview).toContain(`Description${"The sidebar flickers"}`);
    expect(preview).toContain(`App log${"Not included"}`);
    await click(button("Send")!);
    await waitUntil(() => f.onClose.mock.calls.length === 1);
    expect(f.toasts).toEqual(["Thanks! Your report was sent."]);
    expect(f.released).toHaveLength(2);
    const [received] = await receivedReports(marker);
    expect(received).toEqual({
      keys: ["description", "app_version", "platform", "os_version", "device", "log", "screenshots"],
      description: `The sidebar flickers (${marker}).`,
      app_version: "1.0.5",
      platform: "linux",
      os_version: "6.1.0",
      device: "x86_64",
      log: null,
      screenshot_sizes: [5, 5],
    });
  });

  it("previews an empty ring as not included, and takes a fresh copy of the ring on every Review", async () => {
    await show();
    await type("Something broke.");
    await click(dialog().querySelector('[role="switch"]')!);
    await click(button("Review")!);
    expect(dialog().textContent).toContain(`App log${"Not included"}`);
    await click(button("Back")!);
    expect(field().value).toBe("Something broke.");
    expect(dialog().querySelector('[role="switch"]')!.getAttribute("aria-checked")).toBe("true");
    appendLogLine("info", ["after going back"]);
    await click(button("Review")!);
    expect(dialog().querySelector("pre")!.textContent).toMatch(/ INFO after going back$/);
  });

  it.each([
    ["the sixth report within an hour (429)", "rate", "You've sent several reports in a short time."],
    ["a server failure (500)", "fail", "Couldn't send the report. Check your connection and try again."],
  ])("shows its own text for %s and stays in review", async (_name, how, text) => {
    if (how === "rate") {
      for (let i = 0; i < 5; i++) await account.api.submitBugReport(report(`earlier ${i}`));
    } else {
      await fetch(`${fakeApi}/__test/switch?email=${encodeURIComponent(account.email)}&fail_bug_reports=1`);
    }
    const f = await show();
    await type("It failed.");
    await click(button("Review")!);
    await click(button("Send")!);
    await waitUntil(() => dialog().textContent!.includes(text));
    expect([button("Back")!.disabled, button("Send")!.disabled, f.onClose.mock.calls.length]).toEqual([
      false,
      false,
      0,
    ]);
  });
});

const report = (description: string) => ({
  description,
  app_version: "1.0.5",
  platform: "linux",
  os_version: "6.1.0",
  device: "x86_64",
  log: null,
  screenshots: [],
});
