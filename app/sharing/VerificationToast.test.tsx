// @vitest-environment happy-dom
// The toast over a real account database of the headless host, its data key put in memory from
// the Secret Service as opening the account does.
import { randomUUID } from "node:crypto";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { hasSecretService } from "../../tests/unit/desktop/session-bus";
import { logger } from "../host/logger";
import { buildPublicKeyBundle, createLocalNotebookKeys, publicKeyFingerprint } from "../crypto";
import { AccountRepository } from "../db/accountRepository";
import { closeDatabase, openDatabase } from "../db/database";
import { dbHostForFile } from "../db/testHost";
import { Keychain } from "../stores/device/keychain";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { AccountRepoContext } from "./accountRepoContext";
import { VerificationToast } from "./VerificationToast";

const { freshFile } = dbHostForFile();
const { render } = uiTestSetup();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

/** A local notebook's account row; answers its repository and key-pair seed. */
async function account() {
  const keys = await createLocalNotebookKeys();
  const repo = new AccountRepository(await openDatabase(freshFile()));
  await repo.insertLocal({ user_id: keys.userId, encrypted_keypair_seed: keys.encryptedKeypairSeed! });
  return { repo, keys };
}

async function show(repo: AccountRepository | null) {
  const onClose = vi.fn();
  await render(
    <AccountRepoContext.Provider value={() => repo}>
      <VerificationToast requesterEmail="carol@example.com" onClose={onClose} />
    </AccountRepoContext.Provider>,
  );
  const toast = document.querySelector<HTMLElement>('[role="status"]')!;
  const code = () =>
    [...toast.querySelectorAll("[data-fingerprint-line]")].map((l) => l.textContent).join(" ");
  return { toast, code, onClose };
}

const settle = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));

describe.skipIf(!hasSecretService())("VerificationToast of an open account", () => {
  it("shows the user's own fingerprint for the requester, and its close button closes", async () => {
    const { repo, keys } = await account();
    const keychain = new Keychain(randomUUID());
    await keychain.setDataKey(keys.dataKey);
    repo.setDataKey((await keychain.getDataKey())!);
    await keychain.clearDataKey();

    const { toast, code, onClose } = await show(repo);
    const expected = publicKeyFingerprint(buildPublicKeyBundle(keys.keypairSeed));
    for (let i = 0; i < 100 && code() !== expected; i++) await settle(10);
    expect(code()).toBe(expected);
    expect(toast.textContent).toContain("Verification Request");
    expect(toast.textContent).toContain("carol@example.com wants to verify your identity.");
    expect(toast.textContent).toContain("Your verification code is:");
    await click(toast.querySelector('button[aria-label="Close"]')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("VerificationToast without what it needs", () => {
  it.each([
    ["no data key in memory", async () => (await account()).repo, "the data key is not loaded"],
    ["no account row", async () => new AccountRepository(await openDatabase(freshFile())), "no account row"],
    ["no open account", async () => null, "no account is open"],
  ])("%s: keeps the loading text and logs one line", async (_name, repoOf, reason) => {
    const errors = vi.spyOn(logger, "error").mockImplementation(() => undefined);
    const { code } = await show(await repoOf());
    await settle(200);
    expect(code()).toBe("Loading...");
    expect(errors.mock.calls).toEqual([[`VerificationToast: failed to load fingerprint: ${reason}`]]);
  });
});
