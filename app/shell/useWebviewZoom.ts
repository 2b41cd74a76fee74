// Keeps the web view's zoom at the UI store's factor: once when mounted, then on every change.
import { useEffect } from "react";
import { useStoreValue } from "../state/corvel-react";
import { useShellStores } from "./shellStores";
import { applyWebviewZoom } from "./webviewZoom";

export function useWebviewZoom(): void {
  const { ui } = useShellStores();
  const factor = useStoreValue(ui(), "zoomFactor");
  useEffect(() => {
    void applyWebviewZoom(factor);
  }, [factor]);
}
