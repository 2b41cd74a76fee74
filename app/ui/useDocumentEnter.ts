// Enter anywhere in the document runs the action with the latest values, while the caller is shown.
import { useEffect, useEffectEvent } from "react";

export function useDocumentEnter(action: () => void): void {
  // The listener is registered once per showing and calls the newest action.
  const onEnter = useEffectEvent(action);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || event.isComposing) return;
      // Also keeps a focused button from pressing itself as well.
      event.preventDefault();
      onEnter();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);
}
