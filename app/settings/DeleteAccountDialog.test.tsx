// @vitest-environment happy-dom
// The delete-account dialog: the ownership check and its outcomes, and the server's answers to
// the deletion.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { HttpError } from "../api/errors";
import type { NamedProject } from "../stores/ownedSharedProjects";
import { click, press, uiTestSetup } from "../ui/uiTestSupport";
import { alertText, buttonNamed, byPlaceholder, scriptedActions, type } from "./accountDialogsTestSupport";
import { DeleteAccountDialog } from "./DeleteAccountDialog";

const { render } = uiTestSetup();
const settled = (assertion: () => void) => act(() => vi.waitFor(assertion));
const passwordField = () => byPlaceholder("Enter your password to confirm");

describe("DeleteAccountDialog", () => {
  it("an owner of a shared project sees its name and no password field; after the move Retry shows the form", async () => {
    const answers: (NamedProject[] | Error)[] = [[{ id: "p1", name: "Family" }], new Error("offline"), []];
    const actions = scriptedActions({
      listOwnedSharedProjects: vi.fn(async () => {
        const next = answers.shift()!;
        if (next instanceof Error) throw next;
        return next;
      }),
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const onClose = vi.fn();
    const root = await render(<DeleteAccountDialog onClose={onClose} actions={actions} />);
    await settled(() => expect(document.body.textContent).toContain("Family"));
    expect(passwordField()).toBeNull();
    await act(async () => root.unmount());
    await render(<DeleteAccountDialog onClose={onClose} actions={actions} />);
    await settled(() => expect(buttonNamed("Retry")).toBeDefined());
    expect(console.error).toHaveBeenCalledWith("Checking owned shared projects failed: offline");
    await click(buttonNamed("Retry")!);
    await settled(() => expect(passwordField()).not.toBeNull());
  });

  it.each([
    [new HttpError("unauthorized", 401), "Incorrect password", 1],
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
