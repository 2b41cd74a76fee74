// The bug report as it is sent: the user's text, what the host says about the system, and the
// log ring when the user chose to include it.
import type { BugReport } from "../../api/api-types";
import { osInfo } from "../../host/os-info";
import { readLogRing } from "../../host/logRing";

/** The longest description the dialog's input takes. */
export const bugReportMaxChars = 10000;
export const bugReportMaxScreenshots = 4;

export interface BugReportDiagnostics {
  platform: string;
  osVersion: string;
  device: string;
}

export interface BugReportInput {
  description: string;
  includeLog: boolean;
  appVersion: string;
  diagnostics: BugReportDiagnostics;
  /** Encoded images in the order the user added them. */
  screenshots: Uint8Array[];
}

const supportedPlatforms = new Set(["macos", "windows", "linux"]);

/** Platform, OS version and architecture as the host injected them into the page. */
export function bugReportDiagnostics(): BugReportDiagnostics {
  const info = osInfo();
  const platform = info?.platform ?? "unknown";
  if (!info || !supportedPlatforms.has(platform)) {
    throw new Error(`Bug reports don't support the ${platform} platform`);
  }
  return { platform, osVersion: info.version, device: info.arch };
}

/** The report to send; the log is read from the ring at this moment. */
export function buildBugReport(input: BugReportInput): BugReport {
  return {
    description: input.description.trim(),
    app_version: input.appVersion,
    platform: input.diagnostics.platform,
    os_version: input.diagnostics.osVersion,
    device: input.diagnostics.device,
    log: input.includeLog ? readLogRing() : null,
    screenshots: input.screenshots,
  };
}
