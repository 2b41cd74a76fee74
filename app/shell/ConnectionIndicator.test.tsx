// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { createSyncStore, type ConnectionState } from "../sync/syncStore";
import { click, press, uiTestSetup } from "../ui/uiTestSupport";
import { ConnectionIndicator } from "./ConnectionIndicator";
import { inShell } from "./shellTestSupport";

const { render } = uiTestSetup();

async function mount(connection: ConnectionState) {
  const sync = createSyncStore();
  sync.operations.setConnection(connection);
  await inShell(render, { sync: () => sync }, <ConnectionIndicator />);
  return sync;
}

const dot = () => document.querySelector<HTMLButtonElement>("button.shell-connection-button");
const popover = () => document.querySelector(".shell-connection-popover")?.textContent ?? null;
const pointer = (type: "pointerover" | "pointerout", target: Element, related: Element | null) =>
  act(() => {
    target.dispatchEvent(
      new PointerEvent(type, { bubbles: true, pointerType: "mouse", relatedTarget: related }),
    );
  });
const enter = () => pointer("pointerover", dot()!, document.body);
const leave = () => pointer("pointerout", dot()!, document.body);

describe("the connection indicator", () => {
  it.each([
    ["offline", "No connection", "red10"],
    ["degraded", "Limited connection", "yellow10"],
  ] as const)("while %s shows a %s dot, its popover on hover", async (state, title, colour) => {
    await mount(state);
    expect(dot()!.getAttribute("aria-label")).toBe(title);
    expect(dot()!.querySelector<HTMLElement>(".ui-color-dot")!.style.background).toBe(`var(--${colour})`);
    expect(popover()).toBeNull();
    await enter();
    expect(popover()).toContain(title);
    await leave();
    expect(popover()).toBeNull();
  });

  it("shows nothing while online", async () => {
    await mount("online");
    expect(dot()).toBeNull();
  });

  const outside = () => document.body.appendChild(document.createElement("div"));
  it.each([
    ["Escape", async () => press("Escape")],
    ["a press elsewhere", async () => click(outside())],
    ["a second click on the dot", async () => click(dot()!)],
  ])("pinned by a click, stays when the pointer leaves and closes on %s", async (_name, close) => {
    await mount("offline");
    await enter();
    await click(dot()!);
    await leave();
    expect(popover()).toContain("Can't reach the server.");
    await close();
    expect(popover()).toBeNull();
  });

  it("pinned, closes when the connection comes back, and returns unpinned when it goes again", async () => {
    const sync = await mount("degraded");
    await click(dot()!);
    expect(popover()).toContain("Live sync is unavailable.");
    await act(() => void sync.operations.setConnection("online"));
    expect(dot()).toBeNull();
    expect(popover()).toBeNull();
    await act(() => void sync.operations.setConnection("offline"));
    expect(dot()).not.toBeNull();
    expect(popover()).toBeNull();
  });
});
