// The bug report dialog on the fixture page: in edit mode with two screenshots and an error, and
// in review mode with a screenshot and the log. The screenshots are pictures drawn here and shrunk
// by the product's code in the engine; the report is not sent anywhere.
import type { ComponentType } from "react";
import { BugReportPanel } from "../../app/settings/bugReport/BugReportDialog";
import { appendLogLine } from "../../app/host/logRing";
import { createBugReportStore, type BugReportStore } from "../../app/settings/bugReport/bugReportStore";
import { shrinkScreenshot } from "../../app/settings/bugReport/shrinkScreenshot";
import { Backdrop } from "./Backdrop";
import { ShrinkProbeFixture } from "./shrinkProbe";

/** A window-like picture: a sidebar, a title bar and lines of "text". */
async function drawnScreenshot(accent: string, width = 1280, height = 800): Promise<Uint8Array> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const c = canvas.getContext("2d")!;
  c.fillStyle = "#f4f3ef";
  c.fillRect(0, 0, width, height);
  c.fillStyle = "#e4e2dc";
  c.fillRect(0, 0, 260, height);
  c.fillStyle = accent;
  c.fillRect(0, 0, width, 56);
  c.fillStyle = "#bbb8b0";
  for (let y = 110; y < height - 40; y += 44) c.fillRect(300, y, 400 + ((y * 37) % 500), 16);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  return new Uint8Array(await blob!.arrayBuffer());
}

const services = {
  submitBugReport: async () => undefined,
  showToast: () => undefined,
  shrinkScreenshot,
  bugReportDiagnostics: () => ({ platform: "linux", osVersion: "6.1.0-28-amd64", device: "x86_64" }),
  appVersion: "1.0.5",
  releaseUri: (uri: string) => URL.revokeObjectURL(uri),
};

const description = "The sidebar flickers when I switch projects quickly.\nI expected it to stay still.";

type PreparedFixture = ComponentType & { prepare: () => Promise<void> };

function dialogFixture(prepare: (store: BugReportStore) => Promise<void>): PreparedFixture {
  const store = createBugReportStore(services, () => undefined);
  const Fixture = () => (
    <Backdrop>
      <BugReportPanel store={store} accountEmail="ann@example.com" />
    </Backdrop>
  );
  return Object.assign(Fixture, { prepare: () => prepare(store) });
}

const editFixture = dialogFixture(async (store) => {
  store.operations.setDescription(description);
  const shots = [await drawnScreenshot("#0090ff"), await drawnScreenshot("#30a46c", 900, 1400)];
  await store.operations.addScreenshots(async () => shots).result;
  // An image that does not decode leaves the error under the thumbnails.
  await store.operations.addScreenshots(async () => [Uint8Array.of(1, 2, 3)]).result;
});

const reviewFixture = dialogFixture(async (store) => {
  store.operations.setDescription("  The sidebar flickers when I switch projects quickly.  ");
  store.operations.setIncludeLog(true);
  // A wide, low picture, so that the log shows below it without scrolling.
  const shot = await drawnScreenshot("#8e4ec6", 1600, 220);
  await store.operations.addScreenshots(async () => [shot]).result;
  appendLogLine("info", ["Qira desktop starting"]);
  appendLogLine("warn", ["socket closed, reconnecting in 2 s"]);
  appendLogLine("error", ["Couldn't add a screenshot to the bug report:", new Error("toBlob failed")]);
  store.operations.review();
});

export const bugReportFixtures: Readonly<Record<string, ComponentType>> = {
  "bug-report-edit": editFixture,
  "bug-report-review": reviewFixture,
  "shrink-probe": ShrinkProbeFixture,
};
