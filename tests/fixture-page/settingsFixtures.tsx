// Fixtures of the settings panels: each in a column as wide as the settings screen's, over data
// put in directly (the fixture page has no account or server behind it).
import type { ComponentType, ReactNode } from "react";
import { AboutPanel } from "../../app/settings/about/AboutPanel";
import { devToolsStore, recordRequest } from "../../app/settings/devTools/devTools";
import { DevToolsPanel } from "../../app/settings/devTools/DevToolsPanel";
import { LicensesList } from "../../app/settings/about/LicensesList";
import { openSourcePackages } from "../../app/settings/about/openSourcePackages";
import { registerQueryPlanRunner } from "../../app/db/queryPlan";
import { ReleaseNotesList } from "../../app/shell/ReleaseNotesList";
import { SessionsPanel } from "../../app/settings/account/SessionsPanel";
import { releaseNotesUpTo } from "../../app/stores/page/releaseNotes";
import { sessions } from "../../app/stores/features/sessionsFeature";
import { sessionsLoaded } from "../../app/stores/features/sessionsOps";
import type { DeviceSession } from "../../app/stores/features/sessionsTables";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";

function Column({ children }: { children: ReactNode }) {
  return (
    <div
      className="ui-root"
      style={{ minHeight: "100vh", boxSizing: "border-box", padding: "var(--space4)" }}
    >
      <div style={{ maxWidth: 480, display: "flex", flexDirection: "column", gap: "var(--space4)" }}>
        {children}
      </div>
    </div>
  );
}

const minute = 60_000;
// The moment the page loaded: the rows' times are written against it.
const now = Date.now();
const session = (extra: Partial<DeviceSession> & { sessionId: string }): DeviceSession => ({
  deviceName: null,
  createdAtMs: now - 90 * 24 * 60 * minute,
  lastActiveMs: now,
  lastIp: null,
  clientVersion: null,
  current: false,
  status: "active",
  ...extra,
});

// No client is bound: the panel's load stays pending over the rows.
const sessionsDb = createDb({ features: { sessions } });
sessionsDb.run(sessionsLoaded, [
  session({
    sessionId: "a",
    deviceName: "Ann's laptop",
    current: true,
    clientVersion: "1.0.5",
    lastIp: "192.0.2.14",
  }),
  session({
    sessionId: "b",
    deviceName: "Pixel 8",
    lastActiveMs: now - 3 * 60 * minute,
    clientVersion: "1.0.4",
    lastIp: "198.51.100.7",
  }),
  session({ sessionId: "c", lastActiveMs: now - 36 * 60 * minute }),
]);

function SessionsFixture() {
  return (
    <Column>
      <DbProvider db={sessionsDb}>
        <SessionsPanel confirm={() => undefined} />
      </DbProvider>
    </Column>
  );
}

function AboutFixture() {
  return (
    <Column>
      <AboutPanel
        version="1.0.5"
        onShowReleaseNotes={() => undefined}
        onOpenUrl={() => undefined}
        onReportBug={() => undefined}
      />
      <ReleaseNotesList notes={releaseNotesUpTo("1.0.5").slice(0, 3)} />
    </Column>
  );
}

function LicensesFixture() {
  return (
    <Column>
      <LicensesList packages={openSourcePackages} onOpenUrl={() => undefined} />
    </Column>
  );
}

let devToolsFilled = false;
function fillDevTools() {
  if (devToolsFilled) return;
  devToolsFilled = true;
  devToolsStore.operations.setDevToolsEnabled({ enabled: true });
  const record = (sql: string, kind: "select" | "execute", durations: number[]) => {
    for (const durationMs of durations) devToolsStore.operations.recordQuery({ sql, kind, durationMs });
  };
  record(
    "SELECT id, project_id, crdt_doc, created_at, updated_at FROM notes WHERE archived_at IS NULL AND deleted_at IS NULL AND project_id IS ? ORDER BY created_at DESC, id DESC LIMIT ?",
    "select",
    [9.1, ...Array<number>(10).fill(2), 1.4],
  );
  record("SELECT * FROM notes WHERE id = ?", "select", [0.4, 0.6, 0.3]);
  record("UPDATE notes SET sync_state = ? WHERE id = ?", "execute", [4.2]);
  registerQueryPlanRunner(async () => ["SEARCH notes USING INDEX notes_by_project (project_id=?)"]);
  recordRequest({
    transport: "HTTP",
    label: "GET /auth/profile",
    status: "ok",
    statusCode: 200,
    durationMs: 48.26,
    responseBody:
      '{\n  "user_id": "4f0c…",\n  "email": "ann@example.com",\n  "session_token": "<redacted>"\n}',
  });
  recordRequest({
    transport: "WS",
    label: "listSessions",
    status: "ok",
    durationMs: 12.5,
    requestBody: "{}",
    responseBody: '{\n  "sessions": [\n    "… 3 items"\n  ]\n}',
  });
  recordRequest({
    transport: "HTTP",
    label: "GET /projects/91d2",
    status: "err",
    statusCode: 404,
    durationMs: 7.81,
  });
}

function DevToolsFixture() {
  fillDevTools();
  return (
    <Column>
      <DevToolsPanel />
    </Column>
  );
}

export const settingsFixtures: Readonly<Record<string, ComponentType>> = {
  "sessions-panel": SessionsFixture,
  "about-panel": AboutFixture,
  "licenses-list": LicensesFixture,
  "dev-tools": DevToolsFixture,
};
