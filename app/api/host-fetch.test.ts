import { describe, expect, it } from "vitest";
import { createHostFetch } from "./host-fetch";

interface Script {
  status?: number;
  chunks?: (number[] | Uint8Array | Error)[];
  /** fetch_send waits for this before answering */
  gate?: Promise<void>;
}

// A scripted stand-in for the host's HTTP commands: records every command and its arguments.
function fakeHost(script: Script = {}) {
  const calls: [string, any, any?][] = [];
  let reads = 0;
  const invoke = async (cmd: string, args?: any, options?: any): Promise<unknown> => {
    calls.push(options === undefined ? [cmd, args] : [cmd, args, options]);
    switch (cmd) {
      case "plugin:http|fetch":
        return 7;
      case "plugin:http|fetch_send":
        await script.gate;
        return {
          status: script.status ?? 200,
          statusText: "OK",
          url: args.url ?? "u",
          headers: [["Content-Type", "x/y"]],
          rid: 8,
        };
      case "plugin:http|fetch_read_body": {
        const chunk = (script.chunks ?? [[1]])[reads++];
        if (chunk instanceof Error) throw chunk;
        if (chunk === undefined) return new Promise(() => {});
        return chunk;
      }
      default:
        return null;
    }
  };
  const names = () => calls.map(([cmd]) => cmd.replace("plugin:http|", ""));
  return { invoke, calls, names };
}

const cancelled = "Request cancelled";

describe("host fetch", () => {
  it("hands the request to the host and reads the body chunk by chunk", async () => {
    const host = fakeHost({ chunks: [[1, 2, 0], new Uint8Array([3, 0]), [1]] });
    const fetch = createHostFetch(host.invoke);
    const res = await fetch("http://127.0.0.1:3000/v1/x", {
      method: "post",
      headers: { "Content-Type": "application/cbor", "X-A": "b" },
      body: new Uint8Array([9, 9]),
    });
    // The body raw, the rest in a header.
    const [cmd, body, options] = host.calls[0]!;
    expect([cmd, body]).toEqual(["plugin:http|fetch", new Uint8Array([9, 9])]);
    expect(JSON.parse(decodeURIComponent(options.headers["client-config"]))).toEqual({
      method: "POST",
      url: "http://127.0.0.1:3000/v1/x",
      headers: [
        ["Content-Type", "application/cbor"],
        ["X-A", "b"],
      ],
    });
    expect([res.ok, res.status, res.statusText, res.headers.get("content-type")]).toEqual([
      true,
      200,
      "OK",
      "x/y",
    ]);
    expect(host.names()).toEqual(["fetch", "fetch_send"]);
    expect(new Uint8Array(await res.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));
    expect(host.names()).toEqual([
      "fetch",
      "fetch_send",
      "fetch_read_body",
      "fetch_read_body",
      "fetch_read_body",
    ]);
  });

  it("hands a body of one chunk without its flag byte, a copy of its own to each reader", async () => {
    const host = fakeHost({ chunks: [new Uint8Array([1, 2, 3, 0]), [1]] });
    const res = await createHostFetch(host.invoke)("u");
    const copy = res.clone();
    const first = new Uint8Array(await res.arrayBuffer());
    expect(first).toEqual(new Uint8Array([1, 2, 3]));
    first[0] = 9;
    expect(new Uint8Array(await copy.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));
  });

  it.each<[string, number[][], number[]]>([
    ["a whole body with its end", [[5, 6, 1]], [5, 6]],
    [
      "the last of several chunks with its end",
      [
        [1, 2, 0],
        [3, 1],
      ],
      [1, 2, 3],
    ],
  ])("%s is read without a further read", async (_name, chunks, expected) => {
    const host = fakeHost({ chunks: [...chunks, new Error("read past the end")] });
    const res = await createHostFetch(host.invoke)("u");
    expect(new Uint8Array(await res.arrayBuffer())).toEqual(new Uint8Array(expected));
    expect(host.names().filter((n) => n === "fetch_read_body")).toHaveLength(chunks.length);
  });

  it("sends null data for an empty body, and a lone end flag is an empty body", async () => {
    const host = fakeHost({ chunks: [[1]] });
    const res = await createHostFetch(host.invoke)("u", { method: "PUT", body: new Uint8Array(0) });
    expect(host.calls[0]![1].clientConfig.data).toBeNull();
    expect(await res.text()).toBe("");
  });

  it.each([101, 103, 204, 205, 304])("never asks for the body of a %i", async (status) => {
    const host = fakeHost({ status });
    const res = await createHostFetch(host.invoke)("u");
    expect((await res.arrayBuffer()).byteLength).toBe(0);
    await res.body.cancel();
    expect(host.names()).toEqual(["fetch", "fetch_send"]);
  });

  it("an abort before sending sends nothing", async () => {
    const host = fakeHost();
    const controller = new AbortController();
    controller.abort();
    await expect(createHostFetch(host.invoke)("u", { signal: controller.signal })).rejects.toThrow(cancelled);
    expect(host.calls).toEqual([]);
  });

  it("an abort while the request is out cancels the request, and a late answer's body", async () => {
    let open!: () => void;
    const host = fakeHost({ gate: new Promise((r) => (open = r)) });
    const controller = new AbortController();
    const pending = createHostFetch(host.invoke)("u", { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    await expect(pending).rejects.toThrow(cancelled);
    expect(host.calls.at(-1)).toEqual(["plugin:http|fetch_cancel", { rid: 7 }]);
    open();
    await new Promise((r) => setTimeout(r, 0));
    expect(host.calls.at(-1)).toEqual(["plugin:http|fetch_cancel_body", { rid: 8 }]);
  });

  it("an abort after the response cancels the body", async () => {
    const host = fakeHost({ chunks: [[1, 0]] });
    const controller = new AbortController();
    const res = await createHostFetch(host.invoke)("u", { signal: controller.signal });
    const reading = res.arrayBuffer();
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    await expect(reading).rejects.toThrow(cancelled);
    expect(host.names()).toEqual([
      "fetch",
      "fetch_send",
      "fetch_read_body",
      "fetch_read_body",
      "fetch_cancel_body",
    ]);
  });

  it("an abort before the body is asked for cancels it, and a later read fails the same way", async () => {
    const host = fakeHost();
    const controller = new AbortController();
    const res = await createHostFetch(host.invoke)("u", { signal: controller.signal });
    controller.abort();
    expect(host.names()).toEqual(["fetch", "fetch_send", "fetch_cancel_body"]);
    await expect(res.text()).rejects.toThrow(cancelled);
    expect(host.names()).not.toContain("fetch_read_body");
  });

  it("a failed chunk read cancels the body and fails the read", async () => {
    const host = fakeHost({ chunks: [[5, 0], new Error("connection reset")] });
    const res = await createHostFetch(host.invoke)("u");
    await expect(res.text()).rejects.toThrow("connection reset");
    expect(host.calls.at(-1)).toEqual(["plugin:http|fetch_cancel_body", { rid: 8 }]);
  });

  it("a clone reads the same bytes without reading the host twice", async () => {
    const host = fakeHost({ chunks: [[104, 105, 0], [1]] });
    const res = await createHostFetch(host.invoke)("u");
    const copy = res.clone();
    expect(await Promise.all([copy.text(), res.text()])).toEqual(["hi", "hi"]);
    expect(host.names().filter((n) => n === "fetch_read_body")).toHaveLength(2);
  });

  it("an unread body is dropped in the host once every copy gives it up", async () => {
    const host = fakeHost();
    const res = await createHostFetch(host.invoke)("u");
    const copy = res.clone();
    await res.body.cancel();
    expect(host.names()).not.toContain("fetch_cancel_body");
    await copy.body.cancel();
    expect(host.names().at(-1)).toBe("fetch_cancel_body");
    await expect(res.text()).rejects.toThrow();
  });
});
