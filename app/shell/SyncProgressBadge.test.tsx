// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { createSyncStore, type ReconcilePhase } from "../sync/syncStore";
import { uiTestSetup } from "../ui/uiTestSupport";
import { inShell } from "./shellTestSupport";
import { SyncProgressBadge } from "./SyncProgressBadge";

const { render } = uiTestSetup();

interface Progress {
  phase?: ReconcilePhase;
  notes?: [number, number];
  attachments?: [number, number];
}

describe("the sync progress badge", () => {
  it.each<[string, Progress, string | null]>([
    [
      "notes phase, note total 0, attachments 2 of 3",
      { phase: "notes", notes: [0, 0], attachments: [2, 3] },
      "Downloading attachments... 2/3",
    ],
    [
      "notes 40 of 200 while attachments download",
      { phase: "notes", notes: [40, 200], attachments: [1, 3] },
      "Syncing notes... 40 / 200",
    ],
    ["notes counted after the notes phase", { phase: "done", notes: [200, 200] }, null],
    ["attachments all downloaded", { phase: "done", attachments: [3, 3] }, null],
    ["nothing to show", {}, null],
  ])("%s: %j", async (_name, progress, text) => {
    const sync = createSyncStore();
    if (progress.phase) sync.operations.setReconcilePhase(progress.phase);
    if (progress.notes)
      sync.operations.setNotesProgress({ hydrated: progress.notes[0], total: progress.notes[1] });
    if (progress.attachments) {
      const [downloaded, total] = progress.attachments;
      sync.operations.setAttachmentProgress({ downloaded, total });
    }
    await inShell(render, { sync: () => sync }, <SyncProgressBadge />);
    expect(document.body.querySelector('[role="status"]')?.textContent ?? null).toBe(text);
  });
});
