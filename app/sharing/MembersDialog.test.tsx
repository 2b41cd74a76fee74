// @vitest-environment happy-dom
// The bench asks the fake server for registration codes with fetch, from the page's blank origin.
// @vitest-environment-options {"settings": {"fetch": {"disableSameOriginPolicy": true}, "navigation": {"disableMainFrameNavigation": true, "disableChildFrameNavigation": true, "disableChildPageNavigation": true, "disableFallbackToSetURL": true}, "disableJavaScriptFileLoading": true, "enableImageFileLoading": false}}
// The members dialog on the sync bench: owner A, member B and invitee C of a project at the fake
// server, each a device of its own.
import { act } from "react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { setSwitches } from "../../tests/unit/sync/fakeSwitches";
import { createProject, invite, openUser, type User } from "../../tests/unit/sync/projectMembers";
import { createProfileDoc } from "../docs/profile";
import { click, press, uiTestSetup } from "../ui/uiTestSupport";
import {
  loadSharingViews,
  profileOf,
  projectOf,
  servicesOf,
  withProviders,
  type SharingViews,
  until,
} from "./sharingTestSupport";
import type { SharingServices } from "./sharingServices";

const { render } = uiTestSetup();

let a: User;
let b: User;
let c: User;
let views: SharingViews;

beforeAll(async () => {
  b = await openUser();
  c = await openUser();
  a = await openUser();
  views = await loadSharingViews();
}, 120_000);
afterAll(async () => {
  for (const user of [a, b, c]) await user?.close();
});

const dialogs = () => [...document.querySelectorAll<HTMLElement>('[role="dialog"]')];
const buttonsIn = (root: ParentNode) => [...root.querySelectorAll<HTMLButtonElement>("button")];
const button = (label: string, root: ParentNode = document) =>
  buttonsIn(root).find((x) => x.textContent === label);
const row = (userId: string) => document.querySelector<HTMLElement>(`[data-member-id="${userId}"]`);
const memberIds = () =>
  [...document.querySelectorAll("[data-member-id]")].map((m) => m.getAttribute("data-member-id"));

/** A's project "Garden" with B as a member (named in A's copy of B's member profile) and C invited. */
async function sharedProject(bName?: string) {
  const { projectId, keySet } = await createProject(a);
  await invite(a, b, projectId, keySet);
  await invite(a, c, projectId, keySet, false);
  if (bName !== undefined) {
    const { db, notesRepo } = a.device.deps;
    await db.transaction((tx) =>
      a.profiles.saveProfileNote(notesRepo.withTx(tx), b.userId, projectId, () =>
        createProfileDoc({ name: bName }),
      ),
    );
  }
  return projectId;
}

async function openMembers(user: User, projectId: string, services: SharingServices = servicesOf(user)) {
  const profile = await profileOf(views, user);
  let closed = 0;
  await render(
    withProviders(
      views,
      { profile, services },
      <views.MembersDialog project={projectOf(projectId, "Garden")} onClose={() => closed++} />,
    ),
  );
  return { closed: () => closed };
}

describe("MembersDialog", () => {
  it("shows the owner the lists with the actions; a new owner without storage gets the storage-full text", async () => {
    const projectId = await sharedProject();
    await openMembers(a, projectId);
    await until("the lists", () => memberIds().length === 2);
    expect(memberIds()).toEqual([a.userId, b.userId]);
    expect(row(a.userId)!.textContent).toBe(`${a.email} (you)Owner${a.email}`);
    expect(buttonsIn(row(a.userId)!)).toEqual([]);
    expect(buttonsIn(row(b.userId)!).map((x) => x.textContent)).toEqual(["Make owner", "Remove"]);
    const pending = document.querySelector("[data-invitation-id]")!;
    expect(pending.textContent).toBe(`${c.email}invited by ${a.email}Cancel`);
    expect(button("Invite member")).toBeDefined();

    await setSwitches(b.email, { storage: "full" });
    try {
      await click(button("Make owner", row(b.userId)!)!);
      expect(dialogs()[1]!.textContent).toContain("Transfer ownership");
      await click(button("Transfer", dialogs()[1])!);
      await until("the storage-full text", () =>
        dialogs()[0]!.textContent!.includes("doesn't have enough storage to take over"),
      );
      expect(dialogs()).toHaveLength(2); // the confirmation stays open
      expect(memberIds()).toEqual([a.userId, b.userId]);
      expect(document.querySelector("[data-invitation-id]")).not.toBeNull();
    } finally {
      await setSwitches(b.email, { storage: "off" });
    }
  });

  it("removes a member after the confirmation, which shows a name as it was typed, and cancels an invitation", async () => {
    const projectId = await sharedProject("<b>x</b>");
    const shown = await openMembers(a, projectId);
    await until("B's name", () => row(b.userId)?.textContent?.startsWith("<b>x</b>"));
    await click(button("Remove", row(b.userId)!)!);
    const confirmation = dialogs()[1]!;
    expect([...confirmation.querySelectorAll("b")].map((s) => s.textContent)).toEqual(["<b>x</b>", "Garden"]);
    // Escape closes the confirmation only.
    await press("Escape", confirmation);
    expect(dialogs()).toHaveLength(1);
    expect(shown.closed()).toBe(0);

    await click(button("Remove", row(b.userId)!)!);
    await click(button("Remove", dialogs()[1])!);
    await until("B removed", () => memberIds().length === 1 && dialogs().length === 1);
    expect((await a.device.api.getProjectMembers(projectId)).members.map((m) => m.user_id)).toEqual([
      a.userId,
    ]);

    await click(button("Cancel", document.querySelector("[data-invitation-id]")!)!);
    await until("the invitation gone", () => document.querySelector("[data-invitation-id]") === null);
    const { invitations } = await c.device.api.getInvitations();
    expect(invitations.filter((i) => i.project_id === projectId)).toEqual([]);
  });

  it("shows a member the lists without any action and without the invite button", async () => {
    const projectId = await sharedProject();
    await openMembers(b, projectId);
    await until("the lists", () => memberIds().length === 2);
    expect(row(b.userId)!.textContent).toContain("(you)");
    expect(row(a.userId)!.textContent).toContain("Owner");
    expect(document.querySelector("[data-invitation-id]")!.textContent).toBe(
      `${c.email}invited by ${a.email}`,
    );
    expect(buttonsIn(dialogs()[0]!).map((x) => x.textContent)).toEqual(["Close"]);
  });

  it.each([
    { localOnly: false, text: "This project hasn't synced yet." },
    { localOnly: true, text: "This project is only on this device." },
  ])(
    "loads nothing for a project not on the server (local notebook: $localOnly)",
    async ({ localOnly, text }) => {
      let serverCalls = 0;
      const services = { ...servicesOf(a, localOnly), api: () => (serverCalls++, a.device.api) };
      const profile = await profileOf(views, a);
      await render(
        withProviders(
          views,
          { profile, services },
          <views.MembersDialog project={projectOf("p-local", "Garden", false)} onClose={() => undefined} />,
        ),
      );
      await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
      expect(dialogs()[0]!.textContent).toContain(text);
      expect(dialogs()[0]!.textContent).not.toContain("Loading...");
      expect(serverCalls).toBe(0);
    },
  );
});
