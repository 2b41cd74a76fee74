// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { createDb } from "../state/tarnlet";
import { DbProvider } from "../state/tarnlet-react";
import type { RekeyDeferral, RekeyHold } from "../sync/appEvents";
import type { ProfileStore } from "../stores/session/profileStore";
import { projects } from "../stores/features/projectsFeature";
import { projectRow } from "../stores/features/projectRowSupport";
import { projectsLoaded } from "../stores/features/projectsOps";
import { ProfileStoreContext } from "../ui/profileStoreContext";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { KeyVerificationDialog } from "./KeyVerificationDialog";

const { render } = uiTestSetup();

const deferrals: RekeyDeferral[] = [
  {
    projectId: "p1",
    signerUserId: "ann",
    signerEmail: "ann@example.com",
    signerFingerprint: "aaaa",
    reason: "changed",
  },
  {
    projectId: "gone",
    signerUserId: "ann",
    signerEmail: "ann@example.com",
    signerFingerprint: "aaaa",
    reason: "unknown",
  },
];
const holds: RekeyHold[] = [
  {
    projectId: "p1",
    unverifiedRecipients: [{ userId: "bob", email: "bob@example.com", fingerprint: "bbbb" }],
  },
];

async function show(shownDeferrals: RekeyDeferral[], shownHolds: RekeyHold[]) {
  const stateDb = createDb({ features: { projects } });
  stateDb.run(projectsLoaded, { rows: [projectRow("p1", "Work")], order: [] });
  const addTrustedContact = vi.fn(async () => undefined);
  const onClose = vi.fn();
  await render(
    <DbProvider db={stateDb}>
      <ProfileStoreContext.Provider value={{ operations: { addTrustedContact } } as unknown as ProfileStore}>
        <KeyVerificationDialog deferrals={shownDeferrals} holds={shownHolds} onClose={onClose} />
      </ProfileStoreContext.Provider>
    </DbProvider>,
  );
  const dialogs = () => [...document.querySelectorAll<HTMLElement>('[role="dialog"]')];
  return { dialogs, addTrustedContact, onClose };
}

const button = (within: HTMLElement, label: string) =>
  [...within.querySelectorAll("button")].find((b) => b.textContent === label)!;

describe("KeyVerificationDialog", () => {
  it("lists each person with the projects they block, and verifies one in the verify dialog", async () => {
    const { dialogs, addTrustedContact, onClose } = await show(deferrals, holds);
    const [list] = dialogs();
    const rows = [...list!.querySelectorAll('[role="listitem"]')].map((r) => r.textContent);
    expect(rows).toEqual(["ann@example.comBlocking Work, goneVerify", "bob@example.comBlocking WorkVerify"]);

    await click(button(list!.querySelectorAll<HTMLElement>('[role="listitem"]')[0]!, "Verify"));
    const verify = dialogs()[1]!;
    expect(verify.textContent).toContain("Verify ann@example.com");
    expect(verify.textContent).toContain("identity key has changed");
    await click(button(verify, "Verify"));
    expect(addTrustedContact).toHaveBeenCalledWith(
      expect.objectContaining({ userId: "ann", email: "ann@example.com", fingerprint: "aaaa" }),
    );
    await vi.waitFor(() => expect(dialogs()).toHaveLength(1));
    expect(onClose).not.toHaveBeenCalled();
    await click(button(dialogs()[0]!, "Close"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("says so when nothing needs verifying", async () => {
    const { dialogs } = await show([], []);
    expect(dialogs()[0]!.textContent).toContain("Nothing needs verifying right now.");
  });
});
