// @vitest-environment happy-dom
// The logout: the push before it, the count of what stays unpushed, the switch, and the login
// screen shown before the session is torn down; against the page's session on the fake server,
// and over scripted answers for the order of the calls and the local notebook.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { logger } from "../../host/logger";
import { loginWithPassword } from "../../crypto";
import { noteDoc } from "../../db/notesTestSupport";
import { fakeServerClient } from "../../stores/notes/notesStoreTestSupport";
import * as session from "../../stores/session/session";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { pageAccountActions, type AccountActions } from "./accountActions";
import { buttonNamed, scriptedActions } from "./accountDialogsTestSupport";
import { createLogoutStore } from "./logoutStore";
import { LogoutConfirm } from "./LogoutConfirm";
import { refusePushes, signedInPageForFile } from "../screen/signedInPageSupport";

const page = signedInPageForFile();
const { render } = uiTestSetup();
const settled = (assertion: () => void) => act(() => vi.waitFor(assertion));

async function open(actions: AccountActions, start: "start" | "startNotebookDeletion" = "start") {
  const route: string[] = [];
  const store = createLogoutStore(actions, (path) => route.push(path));
  await render(<LogoutConfirm store={store} />);
  await act(async () => store.operations[start]());
  return { route };
}

const logOutButton = () => [...document.querySelectorAll<HTMLButtonElement>('button[data-variant="red"]')][0];

describe.skipIf(!hasSecretService())("logout against the fake server", () => {
  it("with the server refusing pushes, warns of the three notes and the upload left", async () => {
    const account = await page.signIn();
    await refusePushes(account.email, true);
    const notes = session.getNotesStore();
    await notes.operations.createNote({ crdt_doc: noteDoc({ text: "one" }) });
    await notes.operations.createNote({ crdt_doc: noteDoc({ text: "two" }) });
    await notes.operations.createNote({
      crdt_doc: noteDoc({ text: "three" }),
      attachments: [{ data: new Uint8Array([1, 2, 3]), mimeType: "image/png" }],
    });
    await open(pageAccountActions);
    await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
    expect(document.body.textContent).toContain(
      "4 changes haven't synced to the server yet. They will sync the next time you log in.",
    );
  });

  it("pushes first, so nothing is left to warn of; confirming shows /login while still signed in", async () => {
    const account = await page.signIn();
    const token = (await session.getAccountRepo()!.get())!.session_token;
    const noteId = await session
      .getNotesStore()
      .operations.createNote({ crdt_doc: noteDoc({ text: "sent" }) });
    const { route } = await open(pageAccountActions);
    await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
    expect(document.body.textContent).not.toContain("synced to the server");
    const other = fakeServerClient();
    other.setSessionToken((await loginWithPassword(other, account)).session_token);
    const { entries } = await other.pull({ since: 0 });
    expect(entries.map((e) => (e as { note_id?: string }).note_id)).toContain(noteId);

    const seen: string[] = [];
    route.push = (path) => seen.push(`${path} ${session.getNotesStore().get("isLoggedIn") ? "in" : "out"}`);
    await click(logOutButton()!);
    expect(seen).toEqual(["/login in"]);
    await settled(() => expect(session.getNotesStore().get("isLoggedIn")).toBe(false));
    // The server session ended too.
    expect(await fakeServerClient({ token }).validateSession()).toBe("invalid");
  });
});

describe("logout over scripted answers", () => {
  it("one change left reads in the singular", async () => {
    const actions = scriptedActions({
      pushAndWait: vi.fn(async () => Promise.reject(new Error("push refused"))),
      getPendingSummary: vi.fn(async () => ({ notes: 0, projects: 1, attachments: 0 })),
    });
    await open(actions);
    await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
    expect(document.body.textContent).toContain(
      "1 change hasn't synced to the server yet. It will sync the next time you log in.",
    );
  });

  it("when the count fails, still asks, with the warning that cannot say how many, and logs why", async () => {
    const errors = vi.spyOn(logger, "error").mockResolvedValue(undefined);
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      const actions = scriptedActions({
        getPendingSummary: vi.fn(async () => Promise.reject(new Error("database is closed"))),
      });
      await open(actions);
      await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
      expect(document.body.textContent).toContain(
        "Some changes may not have synced to the server yet. They will sync the next time you log in.",
      );
      expect(String(errors.mock.calls[0]?.[0])).toContain("database is closed");
      await click(logOutButton()!);
      expect(actions.logoutAccount).toHaveBeenCalledWith({ deleteLocalData: false });
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
      errors.mockRestore();
    }
  });

  it("with the switch on, goes to /login first, then logs out deleting local data", async () => {
    const order: string[] = [];
    const actions = scriptedActions({ logoutAccount: vi.fn(async () => void order.push("logout")) });
    const { route } = await open(actions);
    await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
    await click(document.querySelector('[role="switch"]')!);
    expect(document.body.textContent).toContain("This permanently deletes this device's local data.");
    route.push = (p) => order.push(p);
    await click(logOutButton()!);
    expect(order).toEqual(["/login", "logout"]);
    expect(actions.logoutAccount).toHaveBeenCalledWith({ deleteLocalData: true });
    expect(buttonNamed("Log Out")).toBeUndefined();
  });

  it("deleting a local notebook skips the server and deletes the data", async () => {
    const actions = scriptedActions();
    const { route } = await open(actions, "startNotebookDeletion");
    await click(buttonNamed("Delete notebook")!);
    expect(route).toEqual(["/login"]);
    expect(actions.logoutAccount).toHaveBeenCalledWith({ skipServerLogout: true, deleteLocalData: true });
  });
});
