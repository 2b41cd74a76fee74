import { describe, expect, it } from "vitest";
import { formatBytes, formatDateYmd } from "../stores/page/formatters";
import { createSyncStore, initialReconcileProgress } from "./syncStore";

describe("sync status store", () => {
  it("keeps complete once a pass is done, until reset", () => {
    const store = createSyncStore();
    const { setReconcilePhase, setConnection, reset } = store.operations;
    setReconcilePhase("projects");
    expect(store.get("reconcile")).toMatchObject({ phase: "projects", complete: false });
    setReconcilePhase("done");
    setReconcilePhase("projects");
    expect(store.get("reconcile")).toMatchObject({ phase: "projects", complete: true });
    setConnection("offline");
    reset();
    expect(store.get("reconcile")).toEqual(initialReconcileProgress);
    expect(store.get("connection")).toBe("online");
  });

  it("reports attachments in progress while fewer than all are downloaded", () => {
    const store = createSyncStore();
    store.operations.setNotesProgress({ hydrated: 4, total: 9 });
    store.operations.setAttachmentProgress({ downloaded: 2, total: 3 });
    expect(store.get("reconcile")).toMatchObject({
      notesHydrated: 4,
      notesTotal: 9,
      attachmentsDownloaded: 2,
      attachmentsTotal: 3,
      attachmentsInProgress: true,
    });
    store.operations.setAttachmentProgress({ downloaded: 3, total: 3 });
    expect(store.get("reconcile").attachmentsInProgress).toBe(false);
  });
});

describe("formatters", () => {
  it.each([
    [-1, "0 B"],
    [Number.NaN, "0 B"],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1572864, "1.5 MB"],
    [2147483648, "2.0 GB"],
  ])("formatBytes(%s) is %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it("formats the local date with padded month and day", () => {
    expect(formatDateYmd(new Date(2026, 0, 5, 23, 59))).toBe("2026-01-05");
    expect(formatDateYmd(new Date(987, 10, 30))).toBe("0987-11-30");
  });
});
