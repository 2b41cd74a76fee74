// Sets the zoom of this window's web view. A failure is only logged: the factor stays wherever
// the caller keeps it, and the page goes on at the web view's current zoom.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { invoke } from "../host/invoke";

export const mainWebviewLabel = "main";

export async function applyWebviewZoom(value: number): Promise<void> {
  try {
    await invoke("plugin:webview|set_webview_zoom", { label: mainWebviewLabel, value });
  } catch (error) {
    void logger.error(`Failed to apply zoom: ${errorMessage(error)}`);
  }
}
