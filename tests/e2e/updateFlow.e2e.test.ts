// The page's update flow from end to end, through its test handle in the update test build: a
// refused package rejects and stays pending (a retry downloads it again), and a package signed
// with the build's key is installed and restarted into.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { startDriverSession, waitFor } from "./app";
import { prepareUpdate, restartedAs, updateRigForFile } from "./updateOffer";

describe("the page's update flow", () => {
  const { profile, server } = updateRigForFile();

  const packageDownloads = () =>
    server().requests.filter((r) => r.url.startsWith("/desktop/packages/")).length;

  it("keeps a refused update for a retry and installs a good one with a restart", async () => {
    const update = prepareUpdate(profile.root, server());
    const session = await startDriverSession(profile.env, update.installed);
    try {
      await session.pageReady();
      const flow = <T>(call: string) =>
        session.inPage<T>(`return (await window.__pemraUpdateFlow.${call}) ?? null;`);
      const pendingVersion = () => flow<string | null>("pendingUpdate()?.version");

      await flow("checkForUpdate()");
      expect(await pendingVersion()).toBeNull();
      expect(await flow("installUpdate()")).toBeNull();

      update.offer(update.foreignSignature);
      await flow("checkForUpdate()");
      expect(await pendingVersion()).toBe("1.0.6");
      for (const attempt of [1, 2]) {
        expect(await flow<{ thrown?: string }>("installUpdate()")).toMatchObject({
          thrown: expect.stringMatching(/^update refused/),
        });
        expect(packageDownloads()).toBe(attempt);
      }
      expect(await pendingVersion()).toBe("1.0.6");
      expect(readFileSync(update.installed).equals(update.original)).toBe(true);

      // A new check replaces the pending update; its install ends in the restart, which never
      // answers: the process becomes the installed program.
      update.offer(update.goodSignature);
      await flow("checkForUpdate()");
      await session.driver.executeScript("window.__pemraUpdateFlow.installUpdate(); return null;");
      await waitFor("the new program's marker", async () => (existsSync(update.marker) ? true : undefined));
      expect(readFileSync(update.installed).equals(update.packageBytes)).toBe(true);
      const { program, args } = restartedAs(update.marker);
      expect(program).toBe(update.installed);
      expect(args).toContain("--automation");
    } finally {
      await session.close();
    }
  });
});
