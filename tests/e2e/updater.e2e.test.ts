// An update from end to end: the update test build (its compiled-in key comes from the key pair
// made when the build directory was configured) finds an update at the fake server, refuses a
// package signed by another key, installs the one signed with its own key, and the restart starts
// the installed program, which leaves a marker file.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { startDriverSession, waitFor } from "./app";
import { prepareUpdate, restartedAs, updateRigForFile } from "./updateOffer";

interface Offer {
  rid?: number;
  version?: string;
  thrown?: string;
}

describe("an update", () => {
  const { profile, server } = updateRigForFile();

  it("is installed only when signed with the build's key, and the restart starts it", async () => {
    const update = prepareUpdate(profile.root, server());
    const session = await startDriverSession(profile.env, update.installed);
    try {
      await session.pageReady();
      const check = () => session.inPage<Offer | null>(`return await invoke("plugin:updater|check");`);
      const install = (rid: number) =>
        session.inPage<Offer | null>(
          `return await invoke("plugin:updater|download_and_install", { rid: ${rid} });`,
        );

      expect(await check()).toBeNull();

      update.offer(update.foreignSignature);
      const refused = await check();
      expect(refused).toMatchObject({ version: "1.0.6" });
      expect((await install(refused!.rid!))?.thrown).toMatch(/^update refused/);
      expect(readFileSync(update.installed).equals(update.original)).toBe(true);

      update.offer(update.goodSignature);
      const accepted = await check();
      expect(await install(accepted!.rid!)).toBeNull();
      expect(readFileSync(update.installed).equals(update.packageBytes)).toBe(true);

      // The restart never answers: the process becomes the installed program. It is sent after
      // the script has answered, and the driver's answer may still be cut short when the web
      // process goes away first: what counts is what the new program records.
      await session.driver
        .executeScript(`setTimeout(() => window.__pemraInvoke("plugin:process|restart"), 0); return null;`)
        .catch(() => undefined);
      await waitFor("the new program's marker", async () => (existsSync(update.marker) ? true : undefined));
      const { program, args } = restartedAs(update.marker);
      expect(program).toBe(update.installed);
      expect(args).toContain("--automation");
    } finally {
      await session.close();
    }
  });
});
