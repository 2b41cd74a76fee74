// @vitest-environment happy-dom
// The sessions panel over the sessions feature: against the fake server with three logins of one
// account, and over rows put in directly for what the server cannot be made to answer.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { wrapUnderDataKey } from "../../crypto/dataKey";
import { DEVICE_NAME_LABEL } from "../../crypto/labels";
import { dbHostForFile } from "../../db/testHost";
import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { fakeAccount } from "../../stores/session/fakeAccountSupport";
import { sessions } from "../../stores/features/sessionsFeature";
import { bindSessionsClient, sessionsLoaded } from "../../stores/features/sessionsOps";
import type { DeviceSession } from "../../stores/features/sessionsTables";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { ownFakeServer } from "../../../tests/fake-server/own";
import type { ConfirmRequest } from "../screen/confirmRequest";
import { SessionsPanel } from "./SessionsPanel";

dbHostForFile();
const { render } = uiTestSetup();

const dataKey = new Uint8Array(32).fill(1);

/** Waits for what the server's answers render, inside act. */
const settled = (assertion: () => void) => act(() => vi.waitFor(assertion));

async function showPanel(db: ReturnType<typeof createDb>) {
  const requests: ConfirmRequest[] = [];
  const root = await render(
    <DbProvider db={db}>
      <SessionsPanel confirm={(request) => requests.push(request)} />
    </DbProvider>,
  );
  const toggle = () => document.querySelector<HTMLElement>(".settings-card-toggle")!;
  const rows = () => [...document.querySelectorAll<HTMLElement>("[data-session-id]")];
  const button = (label: string, within: ParentNode = document) =>
    [...within.querySelectorAll("button")].find((b) => b.textContent === label);
  const text = () => document.body.textContent ?? "";
  return { requests, root, toggle, rows, button, text, sign: () => toggle().lastElementChild!.textContent };
}

async function threeLogins() {
  ownFakeServer();
  const account = await fakeAccount();
  const laptop = await account.login();
  await laptop.setSessionDeviceName(
    await wrapUnderDataKey(dataKey, new TextEncoder().encode("Laptop"), DEVICE_NAME_LABEL),
  );
  await account.login();
  const db = createDb({ features: { sessions }, onError: () => undefined });
  db.run(bindSessionsClient, { api: account.api, accountRepo: { getDataKey: () => dataKey } });
  return { account, laptop, db };
}

const session = (id: string, extra: Partial<DeviceSession> = {}): DeviceSession => ({
  sessionId: id,
  deviceName: null,
  createdAtMs: 1,
  lastActiveMs: Date.now() - 5 * 60_000,
  lastIp: null,
  clientVersion: null,
  current: false,
  status: "active",
  ...extra,
});

describe("SessionsPanel against the fake server", () => {
  it("lists three logins with this device marked, and a confirmed revoke removes the row", async () => {
    const { account, db } = await threeLogins();
    const panel = await showPanel(db);
    await settled(() => expect(panel.sign()).toBe("+  3"));
    await click(panel.toggle());
    expect(panel.sign()).toBe("\u2212  3");
    expect(panel.rows()).toHaveLength(3);
    const current = panel.rows().find((r) => r.textContent!.includes("(This device)"))!;
    expect(panel.button("Revoke", current)).toBeUndefined();
    const laptop = panel.rows().find((r) => r.textContent!.startsWith("Laptop"))!;
    expect(laptop.textContent).toContain("Last active");
    const laptopId = laptop.getAttribute("data-session-id");

    await click(panel.button("Revoke", laptop)!);
    expect(panel.requests).toHaveLength(1);
    const [request] = panel.requests;
    expect(request).toMatchObject({
      title: "Revoke this device?",
      message: "This device will be signed out immediately and will need the password to sign back in.",
      confirmLabel: "Revoke",
    });
    await act(async () => request!.onConfirm());
    await settled(() => expect(panel.rows()).toHaveLength(2));
    expect(panel.rows().map((r) => r.getAttribute("data-session-id"))).not.toContain(laptopId);
    const listed = (await account.api.listSessions()).sessions.map((s) => s.session_id);
    expect(listed).not.toContain(laptopId);
    expect(panel.text()).not.toContain("Couldn't load sessions.");

    await click(panel.button("Revoke all other devices")!);
    expect(panel.requests[1]).toMatchObject({
      title: "Revoke all other devices?",
      confirmLabel: "Revoke all other devices",
    });
    await act(async () => panel.requests[1]!.onConfirm());
    await settled(() => expect(panel.rows()).toHaveLength(1));
    expect(panel.button("Revoke all other devices")).toBeUndefined();
    expect((await account.api.listSessions()).sessions).toHaveLength(1);
  });

  it("a failed load shows the text and keeps the rows loaded before", async () => {
    const { account, laptop, db } = await threeLogins();
    const first = await showPanel(db);
    await settled(() => expect(first.sign()).toBe("+  3"));
    await act(async () => first.root.unmount());
    // this device's session ends elsewhere: the next list is refused
    const own = (await account.api.listSessions()).sessions.find((s) => s.current)!;
    await laptop.revokeSession(own.session_id);

    const again = await showPanel(db);
    await click(again.toggle());
    await settled(() => expect(again.text()).toContain("Couldn't load sessions."));
    expect(again.rows()).toHaveLength(3);
    expect(again.sign()).toBe("\u2212  3");
  });
});

describe("SessionsPanel over rows", () => {
  it("shows no count while loading, the empty text, and a bare session's fallbacks", async () => {
    // no client bound: the load stays pending
    const db = createDb({ features: { sessions } });
    const panel = await showPanel(db);
    await click(panel.toggle());
    expect(panel.sign()).toBe("\u2212");
    expect(document.querySelector('[role="status"]')).not.toBeNull();

    await act(async () => db.run(sessionsLoaded, []));
    expect(panel.sign()).toBe("\u2212  0");
    expect(panel.text()).toContain("No other devices are signed in.");
    expect(document.querySelector('[role="status"]')).toBeNull();

    await act(async () => db.run(sessionsLoaded, [session("only", { current: true })]));
    expect(panel.rows()[0]!.textContent).toBe(
      "Unknown device (This device)Last active 5 minutes ago \u00b7 Unknown IP",
    );
    expect(panel.button("Revoke all other devices")).toBeUndefined();

    await act(async () =>
      db.run(sessionsLoaded, [
        session("only", { current: true }),
        session("other", {
          deviceName: "Phone",
          clientVersion: "1.0.4",
          lastIp: "10.0.0.7",
          status: "revoking",
        }),
      ]),
    );
    const other = panel.rows().find((r) => r.getAttribute("data-session-id") === "other")!;
    expect(other.textContent).toContain("Last active 5 minutes ago \u00b7 1.0.4 \u00b7 10.0.0.7");
  });
});
