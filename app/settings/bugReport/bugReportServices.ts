// What the bug report dialog reaches outside itself, from the page's own objects by default;
// tests and the fixture page hand in their own through the context.
import { createContext } from "react";
import { clientAppVersion } from "../../api";
import { getApiClient, getNotesStore } from "../../stores/session/sessionState";
import { bugReportDiagnostics } from "./bugReport";
import type { BugReportServices } from "./bugReportStore";
import { hostShrinkScreenshot } from "./hostShrink";

export const pageBugReportServices: BugReportServices = {
  submitBugReport: (report) => getApiClient().submitBugReport(report),
  showToast: (message) => getNotesStore().operations.showToast({ message }),
  shrinkScreenshot: hostShrinkScreenshot,
  bugReportDiagnostics,
  appVersion: clientAppVersion,
  releaseUri: (uri) => URL.revokeObjectURL(uri),
};

export const BugReportServicesContext = createContext<BugReportServices>(pageBugReportServices);
