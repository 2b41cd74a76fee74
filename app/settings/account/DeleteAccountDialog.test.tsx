// @vitest-environment happy-dom
// The delete-account dialog: the ownership check and its outcomes, and the server's answers to
// the deletion; against the page's session on the fake server, and over scripted answers for what
// the server cannot be made to do.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { HttpError } from "../../api/errors";
import { loginWithPassword } from "../../crypto";
import { fakeAccount, joinProject, type FakeAccount } from "../../stores/session/fakeAccountSupport";
import { fakeServerClient } from "../../stores/notes/notesStoreTestSupport";
import type { NamedProject } from "../../stores/features/ownedSharedProjects";
import * as session from "../../stores/session/session";
import { click, press, uiTestSetup } from "../../ui/uiTestSupport";
import { alertText, buttonNamed, byPlaceholder, scriptedActions, type } from "./accountDialogsTestSupport";
import { DeleteAccountDialog } from "./DeleteAccountDialog";
import { ownedProject, signedInPageForFile } from "../screen/signedInPageSupport";

const page = signedInPageForFile();
const { render } = uiTestSetup();
const settled = (assertion: () => void) => act(() => vi.waitFor(assertion));
const passwordField = () => byPlaceholder("Enter your password to confirm");

const join = (projectId: string, guest: FakeAccount) => joinProject(session.getApiClient(), projectId, guest);

describe.skipIf(!hasSecretService())("DeleteAccountDialog against the fake server", () => {
  it("an owner of a shared project sees its name and no password field; once it is handed over, the form", async () => {
    await page.signIn();
    const guest = await fakeAccount();
    const family = await ownedProject("Family");
    await ownedProject("Alone");
    await join(family, guest);
    const onClose = vi.fn();
    const root = await render(<DeleteAccountDialog onClose={onClose} />);
    await settled(() => expect(document.body.textContent).toContain("Family"));
    expect(document.body.textContent).not.toContain("Alone");
    expect(passwordField()).toBeNull();
    await click(buttonNamed("Close")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => root.unmount());

    await session.getApiClient().transferProjectOwner(family, { new_owner_id: guest.userId });
    await render(<DeleteAccountDialog onClose={onClose} />);
    await settled(() => expect(passwordField()).not.toBeNull());
    await type(passwordField(), "not-the-password");
    await press("Enter", passwordField());
    await settled(() => expect(alertText()).toBe("Incorrect password"));
  });

  it("a member who joins after the check makes the server refuse with 409; the check runs again and names the project", async () => {
    const account = await page.signIn();
    const garden = await ownedProject("Garden");
    await render(<DeleteAccountDialog onClose={vi.fn()} />);
    await settled(() => expect(passwordField()).not.toBeNull());
    await join(garden, await fakeAccount());
    await type(passwordField(), account.password);
    await press("Enter", passwordField());
    await settled(() => expect(document.body.textContent).toContain("Garden"));
    expect(document.body.textContent).toContain("You own these shared projects.");
    expect(passwordField()).toBeNull();
    await expect(loginWithPassword(fakeServerClient(), account)).resolves.toBeDefined();
  });
});

describe("DeleteAccountDialog over scripted answers", () => {
  it("a failed check logs, offers Retry, and Retry shows the form", async () => {
    const answers: (NamedProject[] | Error)[] = [new Error("offline"), []];
    const actions = scriptedActions({
      listOwnedSharedProjects: vi.fn(async () => {
        const next = answers.shift()!;
        if (next instanceof Error) throw next;
        return next;
      }),
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await render(<DeleteAccountDialog onClose={vi.fn()} actions={actions} />);
    await settled(() => expect(buttonNamed("Retry")).toBeDefined());
    expect(console.error).toHaveBeenCalledWith("Checking owned shared projects failed: offline");
    await click(buttonNamed("Retry")!);
    await settled(() => expect(passwordField()).not.toBeNull());
  });

  it.each([
    [
      new HttpError("conflict", 409),
      "You own a shared project. Make someone else its owner before deleting your account.",
      2,
    ],
    [new Error("boom"), "Couldn't delete your account. Please try again.", 1],
  ])("a failed deletion (%s) shows its text; a 409 checks again", async (err, text, checks) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const actions = scriptedActions({ deleteAccountAndData: vi.fn(async () => Promise.reject(err)) });
    await render(<DeleteAccountDialog onClose={vi.fn()} actions={actions} />);
    await settled(() => expect(passwordField()).not.toBeNull());
    await type(passwordField(), "secret");
    await press("Enter", passwordField());
    await settled(() => expect(alertText()).toBe(text));
    expect(actions.deleteAccountAndData).toHaveBeenCalledWith("secret");
    expect(actions.listOwnedSharedProjects).toHaveBeenCalledTimes(checks);
  });

  it("stays deleting after success and does not close meanwhile", async () => {
    const actions = scriptedActions();
    const onClose = vi.fn();
    await render(<DeleteAccountDialog onClose={onClose} actions={actions} />);
    await settled(() => expect(passwordField()).not.toBeNull());
    await type(passwordField(), "secret");
    await click(buttonNamed("Delete Account")!);
    await act(async () => {});
    expect(passwordField().disabled).toBe(true);
    await press("Escape");
    expect(onClose).not.toHaveBeenCalled();
  });
});
