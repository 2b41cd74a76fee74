// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { createUiStore, type UiState } from "../stores/page/uiStore";
import { uiTestSetup } from "../ui/uiTestSupport";
import { type ShellStores, ShellStoresContext } from "./shellStores";
import { useGlobalShortcuts } from "./useGlobalShortcuts";

const { render } = uiTestSetup();

function Shortcuts() {
  useGlobalShortcuts();
  return (
    <div>
      <div contentEditable suppressContentEditableWarning>
        <p id="in-editor">text</p>
      </div>
      <p id="outside">text</p>
    </div>
  );
}

type Watched = Pick<UiState, "sidebarCollapsed" | "debugVisible" | "zoomFactor">;

interface Case {
  name: string;
  key: string;
  mods?: Partial<Pick<KeyboardEventInit, "ctrlKey" | "metaKey" | "shiftKey" | "altKey">>;
  target?: "in-editor" | "outside";
  /** What changes from the defaults; nothing means nothing changes and the default stays. */
  changes?: Partial<Watched>;
}

const ctrl = { ctrlKey: true };
const cases: Case[] = [
  { name: "Ctrl+B outside the editor", key: "b", mods: ctrl, changes: { sidebarCollapsed: true } },
  { name: "Ctrl+B inside the editor", key: "b", mods: ctrl, target: "in-editor" },
  { name: "Ctrl+Shift+B", key: "B", mods: { ...ctrl, shiftKey: true } },
  { name: "Ctrl+Alt+D", key: "d", mods: { ...ctrl, altKey: true } },
  { name: "Ctrl+Shift+D", key: "D", mods: { ...ctrl, shiftKey: true }, changes: { debugVisible: true } },
  { name: "Ctrl+=", key: "=", mods: ctrl, changes: { zoomFactor: 1.1 } },
  { name: "Ctrl++", key: "+", mods: { ...ctrl, shiftKey: true }, changes: { zoomFactor: 1.1 } },
  { name: "Ctrl+Shift+=", key: "=", mods: { ...ctrl, shiftKey: true }, changes: { zoomFactor: 1.1 } },
  { name: "Ctrl+-", key: "-", mods: ctrl, changes: { zoomFactor: 0.9 } },
  { name: "Ctrl+_", key: "_", mods: { ...ctrl, shiftKey: true }, changes: { zoomFactor: 0.9 } },
  { name: "Cmd+0 from 1.5", key: "0", mods: { metaKey: true }, changes: { zoomFactor: 1 } },
  { name: "B without Ctrl or Cmd", key: "b" },
  { name: "an unhandled Ctrl+K", key: "k", mods: ctrl },
];

describe("the window's shortcuts", () => {
  it.each(cases)("$name", async ({ key, mods = {}, target = "outside", changes }) => {
    localStorage.clear();
    localStorage.setItem("qira:zoom", key === "0" ? "1.5" : "1");
    const ui = createUiStore();
    const stores = { ui: () => ui } as Partial<ShellStores> as ShellStores;
    await render(
      <ShellStoresContext.Provider value={stores}>
        <Shortcuts />
      </ShellStoresContext.Provider>,
    );
    const before: Watched = {
      sidebarCollapsed: ui.get("sidebarCollapsed"),
      debugVisible: ui.get("debugVisible"),
      zoomFactor: ui.get("zoomFactor"),
    };
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...mods });
    await act(async () => document.getElementById(target)!.dispatchEvent(event));
    expect({
      sidebarCollapsed: ui.get("sidebarCollapsed"),
      debugVisible: ui.get("debugVisible"),
      zoomFactor: ui.get("zoomFactor"),
    }).toEqual({ ...before, ...changes });
    expect(event.defaultPrevented).toBe(changes !== undefined);
  });
});
