// The keyboard shortcuts that work anywhere in the window: Ctrl (or Cmd) with a key.
import { useEffect } from "react";
import type { UiStore } from "../stores/page/uiStore";
import { useShellStores } from "./shellStores";

type ShortcutAction = "toggleSidebar" | "toggleDebug" | "zoomIn" | "zoomOut" | "resetZoom";

function inContentEditable(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[contenteditable]") !== null;
}

/** The UI store operation a key press stands for, if any. */
export function shortcutAction(event: KeyboardEvent): ShortcutAction | undefined {
  if (!event.ctrlKey && !event.metaKey) return undefined;
  switch (event.key.toLowerCase()) {
    case "b":
      // Inside the editor the key makes text bold.
      return event.shiftKey || event.altKey || inContentEditable(event.target) ? undefined : "toggleSidebar";
    case "d":
      return event.shiftKey && !event.altKey ? "toggleDebug" : undefined;
    case "=":
    case "+":
      return "zoomIn";
    case "-":
    case "_":
      return "zoomOut";
    case "0":
      return "resetZoom";
    default:
      return undefined;
  }
}

export function useGlobalShortcuts(): void {
  const { ui } = useShellStores();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = shortcutAction(event);
      if (!action) return;
      event.preventDefault();
      // The account's store of the moment: an account switch brings a new one.
      const store: UiStore = ui();
      store.operations[action]();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [ui]);
}
