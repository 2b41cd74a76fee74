// @vitest-environment happy-dom
// The verify dialog over a real profile store on a database of the headless host.
import { noteProjector } from "../docs";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AccountRepository } from "../db/accountRepository";
import { closeDatabase, openDatabase } from "../db/database";
import { NotesRepository } from "../db/notesRepository";
import { ProjectsRepository } from "../db/projectsRepository";
import { dbHostForFile } from "../db/testHost";
import { readTrustedContacts } from "../docs/trustedContacts";
import { createProfileStore } from "../stores/session/profileStore";
import { ProfileStoreContext } from "../ui/profileStoreContext";
import { click, press, uiTestSetup } from "../ui/uiTestSupport";
import { VerifyContactDialog } from "./VerifyContactDialog";

const { freshFile } = dbHostForFile();
const { render } = uiTestSetup();
afterEach(() => closeDatabase());

const me = "u-me";
const fingerprint = "0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7 e8f9";

async function show({ changed = false, failing = false } = {}) {
  const db = await openDatabase(freshFile());
  const notes = new NotesRepository(db, noteProjector);
  const store = createProfileStore(db, notes, new ProjectsRepository(db), new AccountRepository(db), () => {
    if (failing) throw new Error("The profile is not open");
    return me;
  });
  const onVerified = vi.fn();
  const onClose = vi.fn();
  await render(
    <ProfileStoreContext.Provider value={store}>
      <VerifyContactDialog
        userId="u-ann"
        email="ann@example.com"
        fingerprint={fingerprint}
        titleKey="keyVerification.verifyOwnerTitle"
        bodyKey="keyVerification.verifyOwnerBody"
        changed={changed}
        onVerified={onVerified}
        onClose={onClose}
      />
    </ProfileStoreContext.Provider>,
  );
  const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
  const [close, verify] = [...dialog.querySelectorAll<HTMLButtonElement>("button")];
  return { notes, store, onVerified, onClose, dialog, close: close!, verify: verify! };
}

/** Lets the host answer until `done` holds. */
async function until(done: () => boolean) {
  for (let i = 0; i < 200 && !done(); i++) await act(() => new Promise((r) => setTimeout(r, 10)));
  expect(done()).toBe(true);
}

describe("VerifyContactDialog over the profile store", () => {
  it.each([false, true])(
    "shows the texts with the e-mail and the fingerprint; changed %s",
    async (changed) => {
      const { dialog } = await show({ changed });
      expect(dialog.textContent).toContain("Verify ann@example.com");
      expect(dialog.textContent).toContain(
        "Confirm this fingerprint matches what ann@example.com sees in their profile before accepting their new key:",
      );
      expect([...dialog.querySelectorAll("[data-fingerprint-line]")].map((l) => l.textContent)).toEqual([
        "0a1b 2c3d 4e5f 6071",
        "8293 a4b5 c6d7 e8f9",
      ]);
      expect(dialog.textContent?.includes("identity key has changed")).toBe(changed);
    },
  );

  it("Verify stores the contact, shows a spinner and holds Close meanwhile, then calls onVerified once", async () => {
    const { notes, store, onVerified, onClose, close, verify } = await show();
    const before = Date.now();
    await click(verify);
    expect(close.disabled).toBe(true);
    expect(verify.querySelector('[role="status"]')).not.toBeNull();
    await click(verify);
    await press("Escape");
    await until(() => onVerified.mock.calls.length > 0);
    expect(onVerified).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    const stored = readTrustedContacts((await notes.getProfileNote(me, null))!.crdt_doc);
    expect(stored).toEqual([
      { userId: "u-ann", email: "ann@example.com", fingerprint, verifiedAt: expect.any(Number) },
    ]);
    expect(stored[0]!.verifiedAt).toBeGreaterThanOrEqual(before);
    expect(store.get("state").trustedContacts).toEqual(stored);
  });

  it("a failing store keeps the dialog with the message and the buttons enabled", async () => {
    const { notes, onVerified, onClose, dialog, close, verify } = await show({ failing: true });
    await click(verify);
    await until(() => dialog.querySelector('[role="alert"]') !== null);
    expect(dialog.querySelector('[role="alert"]')!.textContent).toBe("The profile is not open");
    expect([close.disabled, verify.disabled, verify.textContent]).toEqual([false, false, "Verify"]);
    expect(onVerified).not.toHaveBeenCalled();
    expect(await notes.getProfileNote(me, null)).toBeUndefined();
    await click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
