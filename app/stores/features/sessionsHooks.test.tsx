// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";

import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { sessions } from "./sessionsFeature";
import { useSessionActions, useSessions, type SessionsView } from "./sessionsHooks";
import type { DeviceSession } from "./sessionsTables";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const session = (id: string, lastActiveMs: number, current = false): DeviceSession => ({
  sessionId: id,
  deviceName: null,
  createdAtMs: 1,
  lastActiveMs,
  lastIp: null,
  clientVersion: null,
  current,
  status: "active",
});

describe("useSessions", () => {
  it("orders by last activity, reports loading only while there are no rows, and its actions run the ops", async () => {
    const db = createDb({ features: { sessions } });
    let view: SessionsView | undefined;
    let actions: ReturnType<typeof useSessionActions> | undefined;
    function Panel() {
      view = useSessions();
      actions = useSessionActions();
      return null;
    }
    const root = createRoot(document.createElement("div"));
    await act(async () =>
      root.render(
        <DbProvider db={db}>
          <Panel />
        </DbProvider>,
      ),
    );
    expect(view).toMatchObject({ sessions: [], loading: true, failed: false, revokingOthers: false });
    await act(async () => actions!.load());
    expect(view!.loading).toBe(true);
    await act(async () =>
      db.ops.sessions.sessionsLoaded([session("a", 10, true), session("b", 30), session("c", 20)]),
    );
    expect(view!.sessions.map((s) => s.sessionId)).toEqual(["b", "c", "a"]);
    expect(view!.loading).toBe(false);
    // a load pending again while rows are shown is no "loading"
    await act(async () => db.ops.sessions.sessionsLoadFailed());
    expect(view!.failed).toBe(true);
    await act(async () => actions!.load());
    expect(view!.loading).toBe(false);
    await act(async () => actions!.revokeOthers());
    expect(view!.revokingOthers).toBe(true);
    expect(() => actions!.revoke("a")).toThrow("revokeSession: can't revoke the current session");
    act(() => root.unmount());
  });
});
