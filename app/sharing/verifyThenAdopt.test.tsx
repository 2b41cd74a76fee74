// @vitest-environment happy-dom
// The bench asks the fake server for registration codes with fetch, from the page's blank origin.
// @vitest-environment-options {"settings": {"fetch": {"disableSameOriginPolicy": true}, "navigation": {"disableMainFrameNavigation": true, "disableChildFrameNavigation": true, "disableChildPageNavigation": true, "disableFallbackToSetURL": true}, "disableJavaScriptFileLoading": true, "enableImageFileLoading": false}}
// A rotated project key waits on the member's device until the member verifies the owner in the
// verify dialog; the next pass then adopts it. Owner A, member B and a removed member C, each a
// device of the sync bench against the fake server.
import { act } from "react";
import { afterAll, beforeAll, expect, it } from "vitest";
import {
  createProject,
  invite,
  localKeySet,
  openUser,
  trust,
  type User,
} from "../../tests/unit/sync/projectMembers";
import { click, uiTestSetup } from "../ui/uiTestSupport";

const { render } = uiTestSetup();

let a: User;
let b: User;
let c: User;
/** B's module graph: the dialog and the profile store that write through B's device. */
let bViews: {
  VerifyContactDialog: typeof import("./VerifyContactDialog").VerifyContactDialog;
  ProfileStoreContext: typeof import("../ui/profileStoreContext").ProfileStoreContext;
  createProfileStore: typeof import("../stores/session/profileStore").createProfileStore;
  groupKeyVerificationItems: typeof import("./keyVerificationItems").groupKeyVerificationItems;
};

beforeAll(async () => {
  a = await openUser();
  c = await openUser();
  b = await openUser();
  bViews = {
    VerifyContactDialog: (await import("./VerifyContactDialog")).VerifyContactDialog,
    ProfileStoreContext: (await import("../ui/profileStoreContext")).ProfileStoreContext,
    createProfileStore: (await import("../stores/session/profileStore")).createProfileStore,
    groupKeyVerificationItems: (await import("./keyVerificationItems")).groupKeyVerificationItems,
  };
}, 60_000);
afterAll(async () => {
  for (const user of [a, b, c]) await user?.close();
});

/** B's part of a pull: the grants the server lists for B, adopted where B trusts the signer. */
async function passOfB() {
  const { grants } = await b.device.api.pull({ since: 0 });
  return b.sync.adoptGrants(b.ctx, grants ?? [], b.dataKey, b.userId);
}

it("a grant of an unverified owner is deferred until the member verifies the owner", async () => {
  const { projectId, keySet } = await createProject(a);
  await invite(a, b, projectId, keySet);
  await invite(a, c, projectId, keySet);
  await trust(a, b);
  await a.device.api.removeMember(projectId, c.userId);
  const { owed_rekeys } = await a.device.api.pull({ since: 0 });
  expect(await a.sync.fulfillOwedRekeys(a.ctx, owed_rekeys ?? [], a.dataKey, a.userId)).toEqual([]);
  const rotated = (await localKeySet(a, projectId))!;

  const fingerprintA = (await a.published()).fingerprint;
  const deferrals = await passOfB();
  expect(deferrals).toEqual([
    {
      projectId,
      signerUserId: a.userId,
      signerEmail: a.email,
      signerFingerprint: fingerprintA,
      reason: "unknown",
    },
  ]);
  expect(b.crypto.keySetGenerations((await localKeySet(b, projectId))!)).toBe(1);

  const [item] = bViews.groupKeyVerificationItems(deferrals, [], (id) => id);
  const { db, notesRepo, projectsRepo, accountRepo } = b.device.deps;
  const profileStore = bViews.createProfileStore(db, notesRepo, projectsRepo, accountRepo, () => b.userId);
  let verified = false;
  const { VerifyContactDialog, ProfileStoreContext } = bViews;
  await render(
    <ProfileStoreContext.Provider value={profileStore}>
      <VerifyContactDialog
        userId={item!.userId}
        email={item!.email}
        fingerprint={item!.fingerprint}
        titleKey="keyVerification.verifyOwnerTitle"
        bodyKey="keyVerification.verifyOwnerBody"
        changed={item!.changed}
        onVerified={() => (verified = true)}
        onClose={() => undefined}
      />
    </ProfileStoreContext.Provider>,
  );
  const verify = [...document.querySelectorAll("button")].find((x) => x.textContent === "Verify")!;
  await click(verify);
  for (let i = 0; i < 300 && !verified; i++) await act(() => new Promise((r) => setTimeout(r, 10)));
  expect(verified).toBe(true);

  expect(await passOfB()).toEqual([]);
  expect(await localKeySet(b, projectId)).toEqual(rotated);
  expect(b.device.logged(`sync.adoptGrants: adopted epoch 1 for project ${projectId}`)).toHaveLength(1);
});
