// Input a hostile or broken page can send, through the real host: every command answers exactly
// once, with its result or a clear error, and the host keeps answering.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { harnessForFile } from "../../harness";

const harness = harnessForFile();
const host = () => harness.current;
const LIMIT = 128;

const expectAlive = async () => expect(await host().invoke("plugin:app|version")).toMatch(/^\d+\.\d+\.\d+/);

// JSON text of `depth` nested arrays or objects (written out, since building them in JavaScript
// would recurse as deeply).
const nested = (kind: "array" | "object", depth: number) =>
  kind === "array" ? "[".repeat(depth) + "]".repeat(depth) : '{"a":'.repeat(depth) + "1" + "}".repeat(depth);

// Each answers `args` text -> the host's reply (value text, or the error message as "error: ...").
const answer = async (cmd: string, args: string) =>
  host()
    .invokeRaw(cmd, args)
    .catch((e: Error) => `error: ${e.message}`);
const writeWithOptions = async (options: string) => {
  const r = await host().send({
    cmd: "plugin:fs|write_file",
    body: new Uint8Array([1]),
    headers: { path: encodeURIComponent(`${host().appDataDir}/nested.bin`), options },
  });
  return r.kind === "error" ? `error: ${r.message}` : JSON.stringify(r.kind === "json" ? r.value : null);
};

// [command, argument, how a value of that nesting is sent]
const carriers: [cmd: string, argument: string, send: (value: string) => Promise<string>][] = [
  ["plugin:echo|echo", "v", (v) => answer("plugin:echo|echo", `{"v":${v}}`)],
  [
    "plugin:sql|execute",
    "values",
    (v) => answer("plugin:sql|execute", `{"db":"sqlite:n.db","query":"SELECT 1","values":${v}}`),
  ],
  [
    "sql_transaction_execute",
    "values",
    (v) => answer("sql_transaction_execute", `{"txId":1,"query":"SELECT 1","values":${v}}`),
  ],
  [
    "plugin:fs|mkdir",
    "options",
    (v) => answer("plugin:fs|mkdir", `{"path":"/nowhere","options":{"o":${v}}}`),
  ],
  ["plugin:fs|write_file", "options", (v) => writeWithOptions(`{"o":${v}}`)],
];

describe("arguments nested past the limit", () => {
  it.each(carriers)("%s: %s at the limit is taken, past it refused", async (cmd, argument, send) => {
    // The fs options are one level inside the argument itself.
    const inner = argument === "options" ? LIMIT - 1 : LIMIT;
    for (const kind of ["array", "object"] as const) {
      const atLimit = await send(nested(kind, inner));
      expect(atLimit, `${kind} at the limit`).not.toMatch(/nested too deeply/);
      if (cmd === "plugin:echo|echo") expect(atLimit).toBe(`{"v":${nested(kind, inner)}}`);
      // A million levels where the host parses JSON text: the frame and the options header.
      const parsesText = cmd === "plugin:echo|echo" || cmd === "plugin:fs|write_file";
      for (const depth of parsesText ? [inner + 1, 1_000_000] : [inner + 1]) {
        expect(await send(nested(kind, depth)), `${kind} ${depth}`).toBe(
          `error: command ${cmd}: argument ${argument} is nested too deeply`,
        );
        await expectAlive();
      }
    }
  });
});

describe("texts that are not UTF-8", () => {
  it("answers a write to a path header of stray bytes with a readable error", async () => {
    const r = await host().send({
      cmd: "plugin:fs|write_file",
      body: new Uint8Array([1]),
      headers: { path: "%2F%FF%FEx" },
    });
    expect(r).toEqual({
      kind: "error",
      message: "path not allowed by the file system scope: /\uFFFD\uFFFDx",
    });
    await expectAlive();
  });

  it("writes a file whose name is stray bytes inside the folder", async () => {
    const target = `${encodeURIComponent(host().appDataDir)}%2F%FF.bin`;
    const r = await host().send({
      cmd: "plugin:fs|write_file",
      body: new Uint8Array([7]),
      headers: { path: target },
    });
    expect(r).toMatchObject({ kind: "json", value: null });
    const name = Buffer.concat([
      Buffer.from(`${host().appDataDir}/`),
      Buffer.from([0xff]),
      Buffer.from(".bin"),
    ]);
    expect([...readFileSync(name)]).toEqual([7]);
    await expectAlive();
  });

  it("answers a request frame whose fields have the wrong types", async () => {
    const r = await host().send({ cmd: 5 as unknown as string, headers: {} });
    expect(r.kind).toBe("error");
    await expectAlive();
  });
});
