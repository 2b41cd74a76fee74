// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { devToolsStore, recordRequest, requestLogStore } from "./devTools";
import { DevToolsPanel } from "./DevToolsPanel";
import { registerQueryPlanRunner } from "../../db/queryPlan";

const { render } = uiTestSetup();

// The stores are the page's own: each test starts from them off and empty.
afterEach(() =>
  act(() => {
    devToolsStore.operations.setDevToolsEnabled({ enabled: false });
    devToolsStore.operations.resetStats();
    requestLogStore.operations.clear();
    registerQueryPlanRunner(undefined);
  }),
);

const text = () => document.body.textContent ?? "";
const buttons = (label: string, within: ParentNode = document) =>
  [...within.querySelectorAll("button")].filter((b) => b.textContent === label);
const stat = (sql: string) => document.querySelector<HTMLElement>(`[data-sql="${sql}"]`)!;
const run = (sql: string, ...durations: number[]) => {
  for (const durationMs of durations)
    devToolsStore.operations.recordQuery({ sql, kind: "select", durationMs });
};

async function switchedOn() {
  await render(<DevToolsPanel />);
  await click(document.querySelector('[role="switch"]')!);
  expect(devToolsStore.get("devToolsEnabled")).toBe(true);
}

describe("DevToolsPanel", () => {
  it("shows only its header while off, and the figures gathered earlier once on", async () => {
    run("SELECT 1", 2);
    await render(<DevToolsPanel />);
    expect(text()).toBe("Developer Tools");
    await click(document.querySelector('[role="switch"]')!);
    expect(text()).toContain("Heads up: leaving developer tools enabled slows the app down");
    expect(text()).toContain("SELECT 1");
    expect(text()).toContain("No requests yet.");
  });

  it("lists the statements by total time with their figures", async () => {
    await switchedOn();
    expect(text()).toContain("No queries yet.");
    await act(async () => {
      run("SELECT * FROM notes WHERE id = ?", 9.1, ...Array(10).fill(2), 1.4);
      run("SELECT   count(*)\n FROM notes", 40);
      run("UPDATE notes SET x = ?", 0.25);
    });
    const order = [...document.querySelectorAll("[data-sql]")].map((e) => e.getAttribute("data-sql"));
    expect(order).toEqual([
      "SELECT count(*) FROM notes",
      "SELECT * FROM notes WHERE id = ?",
      "UPDATE notes SET x = ?",
    ]);
    expect(stat("SELECT * FROM notes WHERE id = ?").textContent).toContain(
      "12\u00d7 \u00b7 total 30.5ms \u00b7 avg 2.5ms \u00b7 max 9.1ms",
    );
    expect(stat("SELECT count(*) FROM notes").textContent).toContain(
      "1\u00d7 \u00b7 total 40.0ms \u00b7 avg 40.0ms \u00b7 max 40.0ms",
    );
    const sql = stat("UPDATE notes SET x = ?").querySelector<HTMLElement>(".settings-devtools-sql")!;
    expect(sql.hasAttribute("data-clamped")).toBe(true);
    await click(sql);
    expect(sql.hasAttribute("data-clamped")).toBe(false);
    await click(buttons("Reset")[0]!);
    expect(text()).toContain("No queries yet.");
  });

  it("runs a plan into the statement's box: loading, lines, hidden, and the runner's absence", async () => {
    let answer: (lines: string[]) => void = () => {};
    registerQueryPlanRunner(() => new Promise((resolve) => (answer = resolve)));
    await switchedOn();
    await act(async () => run("SELECT * FROM notes", 3));
    const box = () => stat("SELECT * FROM notes").querySelector("[data-plan-box]");
    await click(buttons("Plan")[0]!);
    expect(buttons("Hide")).toHaveLength(1);
    expect(box()!.querySelector('[role="status"]')).not.toBeNull();
    await act(async () => answer(["SCAN notes"]));
    expect(box()!.textContent).toBe("SCAN notes");
    await click(buttons("Hide")[0]!);
    expect(box()).toBeNull();

    registerQueryPlanRunner(undefined);
    await click(buttons("Plan")[0]!);
    expect(box()!.textContent).toBe("Query plan runner not registered");
  });

  it("lists the requests newest first, colours failures red, shows the bodies and keeps counting after Reset", async () => {
    await switchedOn();
    await act(async () => {
      recordRequest({
        transport: "HTTP",
        label: "GET /auth/profile",
        status: "ok",
        statusCode: 200,
        durationMs: 12.34,
        requestBody: "Uint8Array(0)",
        responseBody: '{\n  "name": "Ann"\n}',
      });
      recordRequest({
        transport: "WS",
        label: "listSessions",
        status: "err",
        responseBody: "socket closed",
        durationMs: 3,
      });
      recordRequest({
        transport: "HTTP",
        label: "GET /projects/x",
        status: "err",
        statusCode: 404,
        durationMs: 1,
      });
    });
    const entries = () => [...document.querySelectorAll<HTMLElement>("[data-request-id]")];
    expect(entries().map((e) => e.querySelector(".settings-devtools-label")!.textContent)).toEqual([
      "GET /projects/x",
      "listSessions",
      "GET /auth/profile",
    ]);
    const status = (e: HTMLElement) => e.querySelector<HTMLElement>("[data-status]")!;
    expect(entries().map((e) => [status(e).textContent, status(e).style.color])).toEqual([
      ["404", "var(--red10)"],
      ["err", "var(--red10)"],
      ["200", "var(--green10)"],
    ]);
    expect(entries()[2]!.textContent).toContain("12.3ms");
    await click(entries()[2]!.querySelector("button")!);
    expect(entries()[2]!.querySelector(".settings-devtools-details")!.textContent).toBe(
      'RequestUint8Array(0)Response{\n  "name": "Ann"\n}',
    );
    await click(entries()[1]!.querySelector("button")!);
    expect(entries()[1]!.querySelector(".settings-devtools-details")!.textContent).toBe(
      "Responsesocket closed",
    );

    const lastId = Number(entries()[0]!.getAttribute("data-request-id"));
    await click(buttons("Reset")[1]!);
    expect(text()).toContain("No requests yet.");
    await act(async () => recordRequest({ transport: "WS", label: "ping", status: "ok", durationMs: 1 }));
    expect(entries().map((e) => Number(e.getAttribute("data-request-id")))).toEqual([lastId + 1]);
  });
});
