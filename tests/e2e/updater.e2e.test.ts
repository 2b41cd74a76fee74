// An update from end to end: the update test build (its compiled-in key comes from the key pair
// made when the build directory was configured) finds an update at the fake server, refuses a
// package signed by another key, installs the one signed with its own key, and the restart starts
// the installed program, which leaves a marker file.
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeServer, type FakeServer } from "../fake-server/server";
import { appPath, makeProfile, startDriverSession, waitFor } from "./app";

// Both sit beside the application binary in the build directory.
const build = path.dirname(appPath());
const testBuild = path.join(build, "pemra-update-test");
const buildKey = path.join(build, "update-test-key", "update-test.key");

/** Signs `file` with minisign and answers the signature file as the update record carries it. */
function sign(file: string, secretKey: string): string {
  execFileSync("minisign", ["-S", "-s", secretKey, "-m", file, "-t", "pemra 1.0.6"], { stdio: "ignore" });
  return readFileSync(`${file}.minisig`).toString("base64");
}

interface Offer {
  rid?: number;
  version?: string;
  thrown?: string;
}

describe("an update", () => {
  const profile = makeProfile();
  let server: FakeServer;

  beforeAll(async () => {
    server = await startFakeServer();
  });
  afterAll(async () => {
    await server?.close();
    profile.remove();
  });

  it("is installed only when signed with the build's key, and the restart starts it", async () => {
    // The installed program: a copy of the test build in a folder of its own.
    const installDir = path.join(profile.root, "install");
    mkdirSync(installDir);
    const installed = path.join(installDir, "pemra");
    copyFileSync(testBuild, installed);
    chmodSync(installed, 0o755);
    const original = readFileSync(installed);

    // The new version: a small program that records how it was started.
    const marker = path.join(profile.root, "restarted");
    const pkg = path.join(profile.root, "pemra-1.0.6");
    writeFileSync(pkg, `#!/bin/sh\nprintf '%s\\n' "$0" "$@" > '${marker}'\n`, { mode: 0o755 });
    const packageBytes = readFileSync(pkg);
    const goodSignature = sign(pkg, buildKey);
    const otherKey = path.join(profile.root, "other.key");
    execFileSync("minisign", ["-G", "-W", "-p", path.join(profile.root, "other.pub"), "-s", otherKey], {
      stdio: "ignore",
    });
    const foreignSignature = sign(pkg, otherKey);

    const offer = (signature: string) => {
      server.state.update = {
        record: {
          version: "1.0.6",
          pub_date: "2026-12-01T00:00:00Z",
          notes: "A test update",
          url: `${server.apiOrigin}/desktop/packages/pemra-1.0.6`,
          signature,
        },
        packages: new Map([["pemra-1.0.6", packageBytes]]),
      };
    };

    const session = await startDriverSession(profile.env, installed);
    try {
      await session.pageReady();
      const check = () => session.inPage<Offer | null>(`return await invoke("plugin:updater|check");`);
      const install = (rid: number) =>
        session.inPage<Offer | null>(
          `return await invoke("plugin:updater|download_and_install", { rid: ${rid} });`,
        );

      expect(await check()).toBeNull();

      offer(foreignSignature);
      const refused = await check();
      expect(refused).toMatchObject({ version: "1.0.6" });
      expect((await install(refused!.rid!))?.thrown).toMatch(/^update refused/);
      expect(readFileSync(installed).equals(original)).toBe(true);

      offer(goodSignature);
      const accepted = await check();
      expect(await install(accepted!.rid!)).toBeNull();
      expect(readFileSync(installed).equals(packageBytes)).toBe(true);

      // The restart never answers: the process becomes the installed program.
      await session.driver.executeScript(`window.__pemraInvoke("plugin:process|restart"); return null;`);
      await waitFor("the new program's marker", async () => (existsSync(marker) ? true : undefined));
      const [program, ...args] = readFileSync(marker, "utf8").trimEnd().split("\n");
      expect(program).toBe(installed);
      expect(args).toContain("--automation");
    } finally {
      await session.close();
    }
  });
});
