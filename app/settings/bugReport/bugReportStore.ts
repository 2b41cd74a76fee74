// The bug report dialog's state and its steps: writing, adding screenshots (one add at a time),
// reviewing the exact report and sending it. Display URLs of the screenshots are released when
// they are removed and when the dialog goes.
import type { BugReport } from "../../api/api-types";
import { HttpError } from "../../api/errors";
import { createStore } from "../../state/corvel";
import { i18n } from "../../ui/i18n";
import { bugReportMaxScreenshots, buildBugReport, type BugReportDiagnostics } from "./bugReport";
import { ScreenshotTooLargeError, type Screenshot } from "./screenshot";

export interface BugReportServices {
  submitBugReport(report: BugReport): Promise<unknown>;
  /** Shows a toast through the notes store. */
  showToast(message: string): void;
  shrinkScreenshot(bytes: Uint8Array): Promise<Screenshot>;
  bugReportDiagnostics(): BugReportDiagnostics;
  appVersion: string;
  /** Releases a screenshot's display URL. */
  releaseUri(uri: string): void;
}

/** Keys under "bugReport." of the texts the dialog shows for a failure. */
export type ScreenshotErrorKey = "screenshotFailed" | "screenshotLimit" | "screenshotTooLarge";
export type SendErrorKey = "rateLimited" | "failed";

export interface BugReportDialogState {
  description: string;
  includeLog: boolean;
  screenshots: Screenshot[];
  adding: boolean;
  screenshotError: ScreenshotErrorKey | null;
  /** Present in review mode. */
  report: BugReport | null;
  sending: boolean;
  sendError: SendErrorKey | null;
}

export const initialBugReportDialogState: BugReportDialogState = {
  description: "",
  includeLog: false,
  screenshots: [],
  adding: false,
  screenshotError: null,
  report: null,
  sending: false,
  sendError: null,
};

/** Yields the bytes of the images to add (the file dialog, a paste). */
export type ImageLoader = () => Promise<Uint8Array[]>;

export function createBugReportStore(services: BugReportServices, onClose: () => void) {
  let closed = false;
  const store = createStore({ dialog: initialBugReportDialogState }, ({ get, update }) => {
    const change = (patch: Partial<BugReportDialogState>) => update("dialog", (s) => ({ ...s, ...patch }));

    async function addScreenshots(load: ImageLoader): Promise<void> {
      change({ adding: true, screenshotError: null });
      try {
        let images: Uint8Array[];
        try {
          images = await load();
        } catch (error) {
          console.error("Couldn't read the images for the bug report:", error);
          change({ screenshotError: "screenshotFailed" });
          return;
        }
        const free = bugReportMaxScreenshots - get("dialog").screenshots.length;
        if (images.length > free) {
          change({ screenshotError: "screenshotLimit" });
          images = images.slice(0, Math.max(0, free));
        }
        for (const image of images) {
          try {
            const shot = await services.shrinkScreenshot(image);
            if (closed) {
              services.releaseUri(shot.uri);
              return;
            }
            change({ screenshots: [...get("dialog").screenshots, shot] });
          } catch (error) {
            console.error("Couldn't add a screenshot to the bug report:", error);
            if (closed) return;
            change({
              screenshotError:
                error instanceof ScreenshotTooLargeError ? "screenshotTooLarge" : "screenshotFailed",
            });
          }
        }
      } finally {
        if (!closed) change({ adding: false });
      }
    }

    async function send(): Promise<void> {
      const report = get("dialog").report;
      if (!report || get("dialog").sending) return;
      change({ sending: true, sendError: null });
      try {
        await services.submitBugReport(report);
      } catch (error) {
        console.error("Bug report failed to send:", error);
        if (!closed)
          change({
            sending: false,
            sendError: error instanceof HttpError && error.status === 429 ? "rateLimited" : "failed",
          });
        return;
      }
      services.showToast(i18n.t("bugReport.sent"));
      close();
    }

    function close(): void {
      if (closed) return;
      closed = true;
      for (const shot of get("dialog").screenshots) services.releaseUri(shot.uri);
      onClose();
    }

    return {
      setDescription: { type: "sync", execute: (description: string) => change({ description }) },
      setIncludeLog: { type: "sync", execute: (includeLog: boolean) => change({ includeLog }) },
      /** Ignored while another add runs: adds are not queued. */
      addScreenshots: {
        type: "sync",
        execute: (load: ImageLoader): Promise<void> =>
          get("dialog").adding ? Promise.resolve() : addScreenshots(load),
      },
      removeScreenshot: {
        type: "sync",
        execute: (index: number) => {
          const shots = get("dialog").screenshots;
          const shot = shots[index];
          if (!shot) return;
          services.releaseUri(shot.uri);
          change({ screenshots: shots.filter((_, i) => i !== index), screenshotError: null });
        },
      },
      /** Builds a fresh report: the log ring as it is now. */
      review: {
        type: "sync",
        execute: () => {
          const s = get("dialog");
          if (s.description.trim() === "" || s.adding) return;
          change({ sendError: null });
          const report = buildBugReport({
            description: s.description,
            includeLog: s.includeLog,
            appVersion: services.appVersion,
            diagnostics: services.bugReportDiagnostics(),
            screenshots: s.screenshots.map((shot) => shot.bytes),
          });
          change({ report });
        },
      },
      back: { type: "sync", execute: () => change({ report: null }) },
      /** A second press while sending joins the running send. */
      send: { type: "async", concurrency: "deduplicate", execute: (): Promise<void> => send() },
      /** Closes the dialog (Cancel, Escape, a sent report) and releases every display URL. */
      close: { type: "sync", execute: () => close() },
    } as const;
  });
  const scoped: typeof store = {
    ...store,
    /** Closing by unmounting as well: what an add still shrinks is released when it arrives. */
    destroy() {
      if (!closed) {
        closed = true;
        for (const shot of store.get("dialog").screenshots) services.releaseUri(shot.uri);
      }
      store.destroy();
    },
  };
  return scoped;
}

export type BugReportStore = ReturnType<typeof createBugReportStore>;
