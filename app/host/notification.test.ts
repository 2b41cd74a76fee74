import { describe, expect, it } from "vitest";
import { createHostNotification, installHostNotification } from "./notification";

function recorder(answers: Record<string, unknown>) {
  const calls: [string, unknown][] = [];
  const invoke = async (cmd: string, args?: unknown) => {
    calls.push([cmd, args]);
    const answer = answers[cmd];
    if (answer instanceof Error) throw answer;
    return answer;
  };
  return { calls, invoke };
}

describe("host notification object", () => {
  it.each([
    ["granted", "granted"],
    ["denied", "denied"],
    ["prompt", "default"],
    ["prompt-with-rationale", "default"],
  ])("request_permission answering %s leaves the state %s", async (answer, state) => {
    const { invoke } = recorder({ "plugin:notification|request_permission": answer });
    const N = createHostNotification(invoke);
    let told: string | undefined;
    expect(await N.requestPermission((p) => (told = p))).toBe(state);
    expect([N.permission, told]).toEqual([state, state]);
  });

  it("sends one notify with the title and options; the object keeps title and body", () => {
    const { calls, invoke } = recorder({});
    const N = createHostNotification(invoke, "granted");
    const n = new N("Reminder", { body: "Note title", sound: "message-new-instant" });
    expect([n.title, n.body]).toEqual(["Reminder", "Note title"]);
    expect(calls).toEqual([
      [
        "plugin:notification|notify",
        { options: { title: "Reminder", body: "Note title", sound: "message-new-instant" } },
      ],
    ]);
  });

  it.each([
    [true, "granted"],
    [false, "default"],
    [new Error("no service"), "default"],
  ])("installed: the host answering %s makes the state %s", async (answer, state) => {
    const { invoke } = recorder({ "plugin:notification|is_permission_granted": answer });
    const target: { Notification?: unknown } = {};
    const N = await installHostNotification(target, invoke);
    expect(target.Notification).toBe(N);
    expect(N.permission).toBe(state);
  });
});
