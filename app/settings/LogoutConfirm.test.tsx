// @vitest-environment happy-dom
// The logout: the count of what stays unpushed, the switch, and the login screen shown before the
// session is torn down.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import type { AccountActions } from "./accountActions";
import { buttonNamed, scriptedActions } from "./accountDialogsTestSupport";
import { createLogoutStore } from "./logoutStore";
import { LogoutConfirm } from "./LogoutConfirm";

const { render } = uiTestSetup();
const settled = (assertion: () => void) => act(() => vi.waitFor(assertion));

async function open(actions: AccountActions, start: "start" | "startNotebookDeletion" = "start") {
  const route: string[] = [];
  const store = createLogoutStore(actions, (path) => route.push(path));
  await render(<LogoutConfirm store={store} />);
  await act(async () => store.operations[start]());
  return { route };
}

describe("logout", () => {
  it.each([
    [
      { notes: 3, projects: 0, attachments: 1 },
      "4 changes haven't synced to the server yet. They will sync the next time you log in.",
    ],
    [
      { notes: 0, projects: 1, attachments: 0 },
      "1 change hasn't synced to the server yet. It will sync the next time you log in.",
    ],
    [{ notes: 0, projects: 0, attachments: 0 }, null],
  ])("pending %j warns %s", async (summary, warning) => {
    const actions = scriptedActions({
      pushAndWait: vi.fn(async () => Promise.reject(new Error("push refused"))),
      getPendingSummary: vi.fn(async () => summary),
    });
    await open(actions);
    await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
    const text = document.body.textContent ?? "";
    if (warning) expect(text).toContain(warning);
    else expect(text).not.toContain("synced to the server");
  });

  it("with the switch on, goes to /login first, then logs out deleting local data", async () => {
    const order: string[] = [];
    const actions = scriptedActions({ logoutAccount: vi.fn(async () => void order.push("logout")) });
    const { route } = await open(actions);
    await settled(() => expect(buttonNamed("Log Out")).toBeDefined());
    await click(document.querySelector('[role="switch"]')!);
    expect(document.body.textContent).toContain("This permanently deletes this device's local data.");
    const confirm = [...document.querySelectorAll<HTMLButtonElement>('button[data-variant="red"]')][0]!;
    route.push = (p) => order.push(p);
    await click(confirm);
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
