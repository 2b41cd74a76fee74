// The host's Argon2id, reached the way the application reaches it, against the argon2 command
// (the reference implementation) and against hash-wasm's own input checks.
import { cpus } from "node:os";
import { describe, expect, it } from "vitest";

import { harnessForFile } from "../../tests/harness";
import { argon2Command } from "../../tests/crypto/native";
import { invoke, setTransport } from "../host/invoke";
import { defaultArgon2Params, type Argon2Input } from "./argon2";
import { hostArgon2id } from "./argon2Host";
import { argon2id } from "./argon2id";

const host = harnessForFile();

const hex = (b: Uint8Array) => Buffer.from(b).toString("hex");
const saltText = "saltsaltsalt1234";
const salt = new TextEncoder().encode(saltText);
const input = (over: Partial<Argon2Input> = {}): Argon2Input => ({
  password: "pemra password",
  salt,
  memorySize: 7168,
  iterations: 5,
  parallelism: 2,
  hashLength: 32,
  ...over,
});

describe("the host's Argon2id", () => {
  it.each([
    ["the defaults", "pemra password", defaultArgon2Params.iterations, defaultArgon2Params.memory, 4, 32],
    ["odd memory, three lanes, a short hash", "pässwörd ✓", 4, 9001, 3, 17],
    ["one pass, one lane, a long hash", "x", 1, 46 * 1024 + 1, 1, 64],
    ["the floor at sixteen lanes, the shortest hash", "🔑 key", 5, 7168, 16, 4],
  ])("equals the argon2 command: %s", async (_name, password, t, kib, p, length) => {
    const ours = await hostArgon2id(
      input({ password, memorySize: kib, iterations: t, parallelism: p, hashLength: length }),
    );
    expect(ours).toBeInstanceOf(Uint8Array);
    expect(hex(ours)).toBe(hex(argon2Command(password, saltText, t, kib, p, length)));
  });

  // Rows marked as hash-wasm's are refused by it with the same text; the rest are the bounds that
  // the key derivation checks before it calls the function, which the host holds to as well.
  it.each<[string, Partial<Argon2Input>, string, boolean]>([
    ["an empty password", { password: "" }, "Password must be specified", true],
    ["a 7-byte salt", { salt: salt.subarray(0, 7) }, "Salt should be at least 8 bytes long", true],
    ["zero lanes", { parallelism: 0 }, "Parallelism should be a positive number", true],
    ["fractional passes", { iterations: 1.5 }, "Iterations should be a positive number", true],
    ["zero passes", { iterations: 0 }, "Iterations should be a positive number", true],
    ["a 3-byte hash", { hashLength: 3 }, "Hash length should be at least 4 bytes.", true],
    ["fractional memory", { memorySize: 8192.5 }, "Memory size should be specified.", true],
    [
      "less than 8 KiB per lane",
      { memorySize: 100, parallelism: 16 },
      "Memory size should be at least 8 * parallelism.",
      true,
    ],
    [
      "memory under the floor",
      { memorySize: 7167, iterations: 16 },
      "Refused Argon2 parameters: memory must be an integer from 7168 to 1048576 KiB, got 7167",
      false,
    ],
    [
      "memory over 1 GiB",
      { memorySize: 1_048_577 },
      "Refused Argon2 parameters: memory must be an integer from 7168 to 1048576 KiB, got 1048577",
      false,
    ],
    [
      "17 passes",
      { iterations: 17 },
      "Refused Argon2 parameters: iterations must be an integer from 1 to 16, got 17",
      false,
    ],
    [
      "memory x passes under the floor",
      { memorySize: 8192, iterations: 4 },
      "Refused Argon2 parameters: memory x iterations must be at least 35840 KiB, got 8192 x 4",
      false,
    ],
    [
      "17 lanes",
      { parallelism: 17 },
      "Refused Argon2 parameters: parallelism must be an integer from 1 to 16, got 17",
      false,
    ],
  ])("refuses %s", async (_name, over, message, hashWasmToo) => {
    await expect(hostArgon2id(input(over))).rejects.toThrow(message);
    if (hashWasmToo) await expect(argon2id(input(over))).rejects.toThrow(message);
  });

  it("keeps every command worker free while it derives", async () => {
    // As many derivations as the host has workers: were they run on the workers, the echo sent
    // after them would wait for the first of them to answer. Answers are noted in the order the
    // host's replies arrive.
    const count = cpus().length;
    const answered: string[] = [];
    let sent = 0;
    let allSent = () => {};
    const inFlight = new Promise<void>((resolve) => (allSent = resolve));
    setTransport({
      send: (request) => {
        const answer = host.current.transport.send(request);
        void answer.then(() => answered.push(request.cmd));
        if (request.cmd === "plugin:crypto|argon2id" && ++sent === count) allSent();
        return answer;
      },
    });
    try {
      const heavy = input({ memorySize: 32 * 1024, iterations: 3, parallelism: 2 });
      const derivations = Array.from({ length: count }, () => hostArgon2id(heavy));
      await inFlight;
      await invoke("plugin:echo|echo", {});
      await Promise.all(derivations);
      expect(answered[0]).toBe("plugin:echo|echo");
      expect(answered).toHaveLength(count + 1);
    } finally {
      setTransport(host.current.transport);
    }
  });
});
