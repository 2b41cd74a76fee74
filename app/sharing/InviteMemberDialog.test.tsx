// @vitest-environment happy-dom
// The test asks the fake server what it was sent with fetch, from the page's blank origin.
// @vitest-environment-options {"settings": {"fetch": {"disableSameOriginPolicy": true}, "navigation": {"disableMainFrameNavigation": true, "disableChildFrameNavigation": true, "disableChildPageNavigation": true, "disableFallbackToSetURL": true}, "disableJavaScriptFileLoading": true, "enableImageFileLoading": false}}
// The invite dialog on the inviter A's device of the sync bench, inviting B through the fake server.
import { randomUUID } from "node:crypto";
import { act } from "react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { serverSaw } from "../../tests/unit/flows/apiClient";
import { createProject, openUser, type User } from "../../tests/unit/sync/projectMembers";
import { eciesOpen } from "../crypto/ecies";
import { INVITATION_PROJECT_KEY_LABEL } from "../crypto/labels";
import { verifyWithBundle } from "../crypto/signature";
import { click, press, type, uiTestSetup } from "../ui/uiTestSupport";
import { decodePendingInvitations } from "../stores/features/decodePendingInvitations";
import { invitationSignedMessage } from "../stores/features/invitationFormat";
import {
  loadSharingViews,
  profileOf,
  servicesOf,
  withProviders,
  type ProfileOf,
  type SharingViews,
  until,
} from "./sharingTestSupport";

const { render } = uiTestSetup();

let a: User;
let b: User;
let views: SharingViews;
let project: { projectId: string; keySet: Uint8Array };

beforeAll(async () => {
  b = await openUser();
  a = await openUser();
  views = await loadSharingViews();
  project = await createProject(a);
}, 120_000);
afterAll(async () => {
  for (const user of [a, b]) await user?.close();
});

const dialogs = () => [...document.querySelectorAll<HTMLElement>('[role="dialog"]')];
const button = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button")].find((x) => x.textContent === label);
const fingerprintLines = () =>
  [...document.querySelectorAll("[data-fingerprint-line]")].map((line) => line.textContent).join(" ");
const nudgesOfB = async () => (await serverSaw(`/users/${b.userId}/verification-nudge`)).length;

async function openInvite(profile: ProfileOf, projectId = project.projectId) {
  const onInvited = vi.fn();
  const onClose = vi.fn();
  await render(
    withProviders(
      views,
      { profile, services: servicesOf(a) },
      <views.InviteMemberDialog
        projectId={projectId}
        projectName="Garden"
        onInvited={onInvited}
        onClose={onClose}
      />,
    ),
  );
  return { onInvited, onClose };
}

async function lookUpB() {
  const field = document.querySelector<HTMLInputElement>('[role="dialog"] input')!;
  await type(field, `  ${b.email} `);
  await click(button("Look Up")!);
  await until("the verify step", () => button("Confirm & Send"));
}

describe("InviteMemberDialog", () => {
  it("keeps an unknown e-mail on the e-mail step with the server's message", async () => {
    await openInvite(await profileOf(views, a));
    const field = document.querySelector<HTMLInputElement>('[role="dialog"] input')!;
    expect(document.activeElement).toBe(field);
    expect(button("Look Up")!.disabled).toBe(true);
    await type(field, "nobody-at-all@test.pemra");
    await press("Enter", field);
    const alert = await until("the error", () => document.querySelector('[role="alert"]'));
    expect(alert.textContent).toBe("user not found");
    expect(document.querySelector('[role="dialog"] input')).toBe(field);
    expect(button("Confirm & Send")).toBeUndefined();
  });

  it.each([
    { stored: "published", text: "You verified", fingerprint: false, nudges: 0 },
    { stored: "0000 1111 2222 3333 4444 5555 6666 7777", text: "has changed", fingerprint: true, nudges: 1 },
  ])("a verified contact whose stored key is $stored", async ({ stored, text, fingerprint, nudges }) => {
    const published = (await b.published()).fingerprint;
    const profile = await profileOf(views, a);
    await profile.operations.addTrustedContact({
      userId: b.userId,
      email: b.email,
      fingerprint: stored === "published" ? published : stored,
      verifiedAt: Date.now(),
    });
    const before = await nudgesOfB();
    await openInvite(profile);
    const contact = document.querySelector("[data-verified-contacts] button")!;
    expect(contact.textContent).toBe(b.email);
    await click(contact);
    await until("the verify step", () => button("Confirm & Send"));
    expect(dialogs()[0]!.textContent).toContain(text);
    expect(dialogs()[0]!.textContent).toContain(b.email);
    expect(fingerprintLines()).toBe(fingerprint ? published : "");
    if (nudges > 0) await until("the nudge", async () => (await nudgesOfB()) - before === nudges);
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect((await nudgesOfB()) - before).toBe(nudges);
  });

  it("returns to the verify step with the failure's message when the send fails", async () => {
    const profile = await profileOf(views, a);
    await profile.operations.setName("Ann");
    const { onClose } = await openInvite(profile, randomUUID()); // a project this device lacks
    await lookUpB();
    await click(button("Confirm & Send")!);
    const alert = await until("the error", () => document.querySelector('[role="alert"]'));
    expect(alert.textContent).toBe("Project not found");
    expect(button("Confirm & Send")).toBeDefined();
    expect(onClose).not.toHaveBeenCalled();
    await profile.operations.setName("");
  });

  it("asks for a name before sending, then sends an invitation the invitee verifies and opens", async () => {
    const profile = await profileOf(views, a);
    const { onInvited, onClose } = await openInvite(profile);
    await lookUpB();
    expect(dialogs()[0]!.textContent).toContain(`matches what ${b.email} sees`);
    expect(fingerprintLines()).toBe((await b.published()).fingerprint);

    // Without a name nothing is sent: cancelling the name dialog stays on the verify step.
    await click(button("Confirm & Send")!);
    await until("the name dialog", () => dialogs().some((d) => d.textContent?.includes("Add your name")));
    await click(dialogs()[1]!.querySelector("button")!); // Cancel
    expect(dialogs()).toHaveLength(1);
    expect(button("Confirm & Send")).toBeDefined();
    expect((await b.device.api.getInvitations()).invitations).toEqual([]);

    await click(button("Confirm & Send")!);
    await until("the name dialog", () => dialogs().length === 2);
    await type(dialogs()[1]!.querySelector("input")!, "Ann");
    await click(button("Save")!);
    await until("the invitation sent", () => onClose.mock.calls.length === 1);
    expect(onInvited).toHaveBeenCalledTimes(1);
    // Sending counts as verifying the invitee, with the fingerprint shown.
    expect(profile.get("state").trustedContacts).toEqual([
      expect.objectContaining({
        userId: b.userId,
        email: b.email,
        fingerprint: (await b.published()).fingerprint,
      }),
    ]);

    const { invitations } = await b.device.api.getInvitations();
    expect(invitations).toHaveLength(1);
    const sent = invitations[0]!;
    const inviter = await a.published();
    expect(sent.invited_by_public_key).toEqual(inviter.bundle);
    const message = invitationSignedMessage(
      project.projectId,
      sent.encrypted_project_key,
      sent.encrypted_preview,
    );
    expect(verifyWithBundle(sent.signature, message, inviter.bundle)).toBe(true);
    expect(eciesOpen(await b.seed(), sent.encrypted_project_key, INVITATION_PROJECT_KEY_LABEL)).toEqual(
      project.keySet,
    );

    const { db, invitationsRepo, accountRepo, notesRepo } = b.device.deps;
    await db.transaction((tx) => invitationsRepo.withTx(tx).upsert(sent));
    expect(await decodePendingInvitations({ invitationsRepo, accountRepo, notesRepo })).toEqual([
      expect.objectContaining({
        projectId: project.projectId,
        invitedBy: a.userId,
        inviterFingerprint: inviter.fingerprint,
        inviterTrust: "unknown",
        projectName: "Garden",
        inviterDisplayName: "Ann",
      }),
    ]);
  });
});
