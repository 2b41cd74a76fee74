import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { emptyAccountsRegistry } from "./accountsRegistry";
import {
  forgetRegistryAccount,
  recordAccountLogin,
  recordAccountLogout,
  RegistryFile,
  updateRegistry,
} from "./registryFile";

const host = harnessForFile();
const file = () => path.join(host.current.appDataDir, "registry.json");
const onDisk = () => readFileSync(file(), "utf8");

const userA = "0b6f3f4e-6a7c-4a7e-9a55-2f1c3d4e5f60";
const userB = "5d2a1c9b-8e7f-4d6c-b5a4-93e2f1d0c8b7";

beforeEach(() => {
  mkdirSync(host.current.appDataDir, { recursive: true });
  rmSync(file(), { recursive: true, force: true });
});

describe("registry file", () => {
  it("records logins, logouts and forgetting as compact JSON in the file's key order", async () => {
    const registry = new RegistryFile();
    expect(await registry.read()).toEqual(emptyAccountsRegistry);
    await recordAccountLogin(registry, { user_id: userA, email: "a@example.com" });
    await recordAccountLogin(registry, { user_id: userB, email: "" });
    expect(onDisk()).toBe(
      `{"active":"${userB}","accounts":[` +
        `{"user_id":"${userA}","email":"a@example.com","db_filename":"qira_${userA}.db","logged_in":true},` +
        `{"user_id":"${userB}","email":"","db_filename":"qira_${userB}.db","logged_in":true}]}`,
    );

    await recordAccountLogout(registry, userA);
    await recordAccountLogin(registry, { user_id: userA, email: "a2@example.com" });
    expect(await registry.read()).toEqual({
      active: userA,
      accounts: [
        { user_id: userA, email: "a2@example.com", db_filename: `qira_${userA}.db`, logged_in: true },
        { user_id: userB, email: "", db_filename: `qira_${userB}.db`, logged_in: true },
      ],
    });

    await recordAccountLogout(registry, userA);
    await forgetRegistryAccount(registry, userB);
    expect(onDisk()).toBe(
      `{"active":null,"accounts":[` +
        `{"user_id":"${userA}","email":"a2@example.com","db_filename":"qira_${userA}.db","logged_in":false}]}`,
    );
    // A later page reads the same.
    expect((await new RegistryFile().read()).accounts.map((e) => e.user_id)).toEqual([userA]);
  });

  it("keeps both accounts when two logins start together", async () => {
    const registry = new RegistryFile();
    await Promise.all([
      recordAccountLogin(registry, { user_id: userA, email: "a@example.com" }),
      recordAccountLogin(registry, { user_id: userB, email: "b@example.com" }),
    ]);
    const read = await registry.read();
    expect(read.accounts.map((e) => e.user_id)).toEqual([userA, userB]);
    expect(read.active).toBe(userB);
  });

  it("rejects the caller of a failed step and still runs the next one", async () => {
    const registry = new RegistryFile();
    // An update that throws, with another one queued right behind it.
    const failing = updateRegistry(registry, () => {
      throw new Error("update refused");
    });
    const next = recordAccountLogin(registry, { user_id: userA, email: "a@example.com" });
    await expect(failing).rejects.toThrow("update refused");
    await next;

    // A folder where the file goes: the step fails with the host's error (root ignores modes).
    rmSync(file());
    mkdirSync(file());
    await expect(recordAccountLogin(registry, { user_id: userB, email: "" })).rejects.toThrow(
      /registry\.json/,
    );
    rmSync(file(), { recursive: true });
    await recordAccountLogin(registry, { user_id: userB, email: "" });
    expect((await registry.read()).accounts.map((e) => e.user_id)).toEqual([userB]);
  });

  it.each<[string, string | Uint8Array]>([
    ["text that is no JSON", '{"active":"x","accounts":['],
    ["JSON of another shape", '["not", "a", "registry"]'],
    ["null", "null"],
    ["bytes that are no UTF-8", Uint8Array.of(0x7b, 0xff, 0xfe, 0x7d)],
  ])(
    "reads a damaged file (%s) as the empty registry, and the next login writes a fresh one",
    async (_name, content) => {
      writeFileSync(file(), content);
      const registry = new RegistryFile();
      expect(await registry.read()).toEqual({ active: null, accounts: [] });
      await recordAccountLogin(registry, { user_id: userA, email: "" });
      expect(JSON.parse(onDisk())).toMatchObject({ active: userA, accounts: [{ user_id: userA }] });
    },
  );
});
