// The page's key verification store across accounts, over the page's session controller and the
// real host: what one account's engine reported never shows in the next account, so that its
// "Verify" cannot record the first account's contacts as the next one's.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { hasSecretService } from "../../tests/unit/desktop/session-bus";
import { installCheapArgon2 } from "../../tests/unit/sync/device";
import { dbHostForFile } from "../db/testHost";
import { fakeApi } from "../stores/notes/notesStoreTestSupport";
import { installSessionFlows, sessionFlows as flows } from "../stores/session/pageSessionFlows";
import { installPageTexts } from "../stores/page/pageTexts";
import { uiPageTexts } from "../ui/pageTexts";
import * as session from "../stores/session/session";
import { getKeyVerificationStore, isBannerShown } from "./keyVerificationStore";

dbHostForFile();
session.wirePage({ apiOrigin: fakeApi });
installPageTexts(uiPageTexts);
installSessionFlows();
beforeAll(() => installCheapArgon2());
afterEach(async () => {
  await session.teardownStore();
  session.getAppEventsStore().operations.setStoreReady(false);
});

describe.skipIf(!hasSecretService())("an account that closes", () => {
  it("leaves the next account none of its key verification reports, its open dialog or its request", async () => {
    await flows.createLocalNotebook();
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBeDefined());
    const first = session.getCurrentUserId();
    const events = session.getAppEventsStore().operations;
    const store = getKeyVerificationStore();
    void events.rekeyDeferred([
      {
        projectId: "p1",
        signerUserId: "ann",
        signerEmail: "ann@example.com",
        signerFingerprint: "aaaa",
        reason: "changed",
      },
    ]);
    void events.rekeyHeld([
      {
        projectId: "p2",
        unverifiedRecipients: [{ userId: "bob", email: "bob@example.com", fingerprint: "bbbb" }],
      },
    ]);
    void events.verificationRequested("carol@example.com");
    store.operations.openDialog();
    expect(store.get("view")).toMatchObject({ dialogOpen: true, requesterEmail: "carol@example.com" });

    await flows.logoutAccount({ skipServerLogout: true, deleteLocalData: true });
    await flows.createLocalNotebook();
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBeDefined());
    expect(session.getCurrentUserId()).not.toBe(first);

    const view = store.get("view");
    expect(view).toMatchObject({ deferrals: [], holds: [], dialogOpen: false, requesterEmail: null });
    expect(isBannerShown(view)).toBe(false);
  });
});
