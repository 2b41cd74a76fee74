// A driver session on the real host for the tests of one file, over a profile of its own, for
// tests that drive the page's code rather than a device's screens: started (its page ready)
// before the file's tests, closed and its profile removed after them.
import { afterAll, beforeAll } from "vitest";

import { makeProfile, startDriverSession, type DriverSession } from "./app";
import type { Profile } from "./instance";

export function pageSessionForFile(): { readonly profile: Profile; readonly session: DriverSession } {
  const profile = makeProfile();
  let session: DriverSession | undefined;
  beforeAll(async () => {
    session = await startDriverSession(profile.env);
    await session.pageReady();
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });
  return {
    profile,
    get session() {
      if (!session) throw new Error("the page session has not started");
      return session;
    },
  };
}
