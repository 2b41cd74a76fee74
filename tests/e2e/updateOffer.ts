// What the update tests share: the update test build installed in a folder of its own, a new
// version to install (a small program that records how it was started), signatures by the build's
// key and by another, and the fake server's offer of it.
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { afterAll } from "vitest";

import type { FakeServer } from "../fake-server/server";
import { appPath, makeProfile } from "./app";
import { fakeServerForFile } from "./devices";

// Both sit beside the application binary in the build directory.
const build = path.dirname(appPath());
const testBuild = path.join(build, "pemra-update-test");
const buildKey = path.join(build, "update-test-key", "update-test.key");

/** Signs `file` with minisign and answers the signature file as the update record carries it. */
function sign(file: string, secretKey: string): string {
  execFileSync("minisign", ["-S", "-s", secretKey, "-m", file, "-t", "pemra 1.0.6"], { stdio: "ignore" });
  return readFileSync(`${file}.minisig`).toString("base64");
}

export interface PreparedUpdate {
  /** The installed program, a copy of the update test build. */
  installed: string;
  /** Its bytes before any update. */
  original: Buffer;
  /** The new version's bytes. */
  packageBytes: Buffer;
  /** The file the new version writes its program path and arguments to when started. */
  marker: string;
  goodSignature: string;
  foreignSignature: string;
  /** Makes the fake server offer version 1.0.6 with this signature. */
  offer(signature: string): void;
}

export function prepareUpdate(root: string, server: FakeServer): PreparedUpdate {
  const installDir = path.join(root, "install");
  mkdirSync(installDir);
  const installed = path.join(installDir, "pemra");
  copyFileSync(testBuild, installed);
  chmodSync(installed, 0o755);

  const marker = path.join(root, "restarted");
  const pkg = path.join(root, "pemra-1.0.6");
  writeFileSync(pkg, `#!/bin/sh\nprintf '%s\\n' "$0" "$@" > '${marker}'\n`, { mode: 0o755 });
  const packageBytes = readFileSync(pkg);
  const otherKey = path.join(root, "other.key");
  execFileSync("minisign", ["-G", "-W", "-p", path.join(root, "other.pub"), "-s", otherKey], {
    stdio: "ignore",
  });
  return {
    installed,
    original: readFileSync(installed),
    packageBytes,
    marker,
    goodSignature: sign(pkg, buildKey),
    foreignSignature: sign(pkg, otherKey),
    offer(signature) {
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
    },
  };
}

/** The installed program's first line of the marker and its arguments, once the new version ran. */
export function restartedAs(marker: string): { program: string; args: string[] } {
  const [program, ...args] = readFileSync(marker, "utf8").trimEnd().split("\n");
  return { program: program!, args };
}

/** A profile and a fake server of its own for the tests of this file, removed after them. */
export function updateRigForFile(): { profile: ReturnType<typeof makeProfile>; server: () => FakeServer } {
  const profile = makeProfile();
  const fake = fakeServerForFile();
  afterAll(() => profile.remove());
  return { profile, server: () => fake.current };
}
