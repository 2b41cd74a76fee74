// Clicked links that leave the app go to the system's handler instead of the web view: a plain
// left click (no Meta or Alt) that nothing has handled yet, on an anchor with an href, when the
// anchor opens a new window (target "_blank") or Ctrl or Shift is held, for http, https, mailto
// and tel URLs. The host's opener refuses what its scope does not allow (mailto and tel among
// them); that refusal is logged, never left as an unhandled rejection.
import { logger } from "./logger";
import { invoke } from "./invoke";

const OPENED_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

export type OpenUrl = (url: string) => Promise<unknown>;

const openWithHost: OpenUrl = (url) => invoke("plugin:opener|open_url", { url });

/** Hands the URL to the opener; a refusal is logged, never thrown. */
export function openExternalUrl(url: string, open: OpenUrl = openWithHost): Promise<void> {
  return open(url).then(
    () => undefined,
    (error: unknown) => {
      logger.warn(
        `opener.openClickedLink: ${url}: ${error instanceof Error ? error.message : String(error)}`,
      );
    },
  );
}

function anchorOf(event: MouseEvent): HTMLAnchorElement | undefined {
  for (const node of event.composedPath()) {
    if (typeof HTMLAnchorElement !== "undefined" && node instanceof HTMLAnchorElement) return node;
  }
  return undefined;
}

/** The URL a click hands to the opener, or undefined when the click is left to the web view. */
export function clickedExternalUrl(event: MouseEvent): string | undefined {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return undefined;
  const anchor = anchorOf(event);
  if (!anchor || !anchor.hasAttribute("href")) return undefined;
  if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return undefined;
  let url: URL;
  try {
    url = new URL(anchor.href);
  } catch {
    return undefined;
  }
  return OPENED_SCHEMES.has(url.protocol) ? url.href : undefined;
}

/** Installs the listener on `target` (the window); returns the function that removes it. */
export function installLinkClickListener(
  target: EventTarget = window,
  open: OpenUrl = openWithHost,
): () => void {
  const listener = (event: Event) => {
    const url = clickedExternalUrl(event as MouseEvent);
    if (url === undefined) return;
    event.preventDefault();
    void openExternalUrl(url, open);
  };
  // Bubble phase: handlers of the page run first and may take the click themselves.
  target.addEventListener("click", listener);
  return () => target.removeEventListener("click", listener);
}
