// Keeps the web view's zoom at the UI store's factor: on every change after the mount. The boot
// has set the stored factor before the first render, and the store starts at that same factor, so
// the mount itself sends nothing (it used to send the same factor again during the first screen).
import { useEffect, useRef } from "react";
import { useStoreValue } from "../state/corvel-react";
import { useShellStores } from "./shellStores";
import { applyWebviewZoom } from "./webviewZoom";

export function useWebviewZoom(): void {
  const { ui } = useShellStores();
  const factor = useStoreValue(ui(), "zoomFactor");
  const applied = useRef(factor);
  useEffect(() => {
    if (factor === applied.current) return;
    applied.current = factor;
    void applyWebviewZoom(factor);
  }, [factor]);
}
