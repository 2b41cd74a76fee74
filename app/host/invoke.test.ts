import { afterEach, describe, expect, it, vi } from "vitest";

import { harnessForFile } from "../../tests/harness";
import { asBytes, encodeRequest, invoke, testBridgeAddress } from "./invoke";

const host = harnessForFile();
const allBytes = Uint8Array.from({ length: 256 }, (_, i) => i);

describe("invoke through the host", () => {
  it("carries every byte value as a raw body and back", async () => {
    const echoed = await invoke<Uint8Array>("plugin:echo|echo_body", allBytes);
    expect(echoed).toBeInstanceOf(Uint8Array);
    expect(Array.from(echoed)).toEqual(Array.from(allBytes));
  });

  it.each([
    ["a Blob", () => new Blob([allBytes])],
    ["an ArrayBuffer", () => allBytes.slice().buffer],
    ["a view into a larger buffer", () => new Uint8Array([9, ...allBytes, 9]).subarray(1, 257)],
  ])("sends %s as the same 256 raw bytes", async (_name, make) => {
    expect(Array.from(await invoke<Uint8Array>("plugin:echo|echo_body", make()))).toEqual(
      Array.from(allBytes),
    );
  });

  it("sends nested byte strings as arrays of numbers, never as keyed objects", async () => {
    const args = { secret: allBytes, list: [new Uint8Array([1, 2])], blob: new Blob([new Uint8Array([7])]) };
    const request = await encodeRequest("plugin:echo|echo", args);
    expect(request.json).toContain('"secret":[0,1,2');
    const back = await invoke<Record<string, unknown>>("plugin:echo|echo", args);
    expect(back).toEqual({ secret: Array.from(allBytes), list: [[1, 2]], blob: [7] });
    expect(Array.from(asBytes(back.secret))).toEqual(Array.from(allBytes));
  });

  it("keeps text, numbers and maps exact", async () => {
    const args = { text: 'ä€😀\u0000"\\', big: 2 ** 53 - 1, neg: -1.5, none: null, map: new Map([["k", 1]]) };
    expect(await invoke("plugin:echo|echo", args)).toEqual({ ...args, map: { k: 1 } });
  });

  // The usual arguments are converted before JSON.stringify, the others through its replacer: both
  // must write the same text.
  it.each([
    [
      "byte strings of every kind, nested",
      { a: [new Uint16Array([258]), new Uint8Array([1]).buffer] },
      '{"a":[[2,1],[1]]}',
    ],
    [
      "a map with number keys, in object order",
      {
        m: new Map<unknown, unknown>([
          ["b", 1],
          [2, new Uint8Array([3])],
        ]),
      },
      '{"m":{"2":[3],"b":1}}',
    ],
    [
      "a byte string deep in plain lists and objects",
      { a: [{ b: [new Uint8Array([1])] }] },
      '{"a":[{"b":[[1]]}]}',
    ],
    ["a member named __proto__", JSON.parse('{"__proto__":[1]}') as unknown, '{"__proto__":[1]}'],
    ["members and items left undefined", { a: undefined, b: [undefined, 1] }, '{"b":[null,1]}'],
    [
      "a date among byte strings",
      { at: new Date(0), bytes: new Uint8Array([5]) },
      '{"at":"1970-01-01T00:00:00.000Z","bytes":[5]}',
    ],
    [
      "a map with an object key",
      { m: new Map<unknown, unknown>([[{}, new Uint8Array([4])]]) },
      '{"m":{"[object Object]":[4]}}',
    ],
  ])("writes %s as the replacer does", async (_name, args, json) => {
    expect((await encodeRequest("plugin:echo|echo", args)).json).toBe(json);
  });

  it("carries headers with a raw body, lower-cased", async () => {
    const got = await invoke<Record<string, unknown>>("plugin:echo|echo_request", allBytes, {
      headers: { path: encodeURIComponent("/tmp/a b.txt"), options: "{}" },
    });
    expect(got).toMatchObject({ headers: { path: "%2Ftmp%2Fa%20b.txt", options: "{}" }, bodyLength: 256 });
  });

  it("raises the host's error text as an Error", async () => {
    await expect(invoke("plugin:echo|fail", { message: "disk on fire" })).rejects.toThrow(/^disk on fire$/);
  });

  it.each([
    ["plugin:nope|x", "plugin:nope|x is not allowed"],
    ["plugin:echo|nope", "unknown command: plugin:echo|nope"],
    ["not_a_command", "unknown command: not_a_command"],
  ])("refuses %s", async (cmd, text) => {
    await expect(invoke(cmd)).rejects.toThrow(text);
  });

  it("refuses plugin commands from another window or origin", async () => {
    const request = await encodeRequest("plugin:echo|echo", {});
    expect(await host.current.send(request, { label: "other" })).toMatchObject({ kind: "error" });
    expect(await host.current.send(request, { origin: "https://evil.example" })).toMatchObject({
      kind: "error",
    });
  });
});

describe("the test bridge's address", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["a page over http with a loopback bridge", "http:", "http://127.0.0.1:41234/ipc/", true],
    ["the host's own page", "pemra:", "http://127.0.0.1:41234/ipc/", false],
    ["a bridge on another host", "http:", "http://example.com:41234/ipc/", false],
    ["a bridge address with user info", "http:", "http://127.0.0.1:41234@example.com/ipc/", false],
    ["a bridge over https", "http:", "https://127.0.0.1:41234/ipc/", false],
    ["no bridge", "http:", undefined, false],
  ])("%s", (_name, protocol, address, taken) => {
    vi.stubGlobal("window", { __PEMRA_BRIDGE__: address });
    vi.stubGlobal("location", { protocol });
    expect(testBridgeAddress()).toBe(taken ? address : undefined);
  });
});
