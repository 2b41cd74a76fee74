// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { createStore } from "../state/corvel";
import { createDb } from "../state/tarnlet";
import { DbProvider } from "../state/tarnlet-react";
import { initialProfileState, type ProfileStore } from "../stores/session/profileStore";
import { ProfileStoreContext } from "../ui/profileStoreContext";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { invitations } from "../stores/features/invitationsFeature";
import { InvitationsDialog } from "./InvitationsDialog";
import {
  invitationAcceptFailed,
  invitationAnswered,
  invitationsLoaded,
} from "../stores/features/invitationsOps";
import { invitationsTable, type Invitation } from "../stores/features/invitationsTables";

const { render } = uiTestSetup();

const fingerprint = "0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7 e8f9";
const invitation = (id: string, createdAt: number, extra: Partial<Invitation> = {}): Invitation => ({
  invitationId: id,
  projectId: `p-${id}`,
  invitedBy: `u-${id}`,
  invitedByEmail: `${id}@test.pemra`,
  inviterFingerprint: fingerprint,
  inviterTrust: "unknown",
  projectName: `Project ${id}`,
  inviterDisplayName: `Person ${id}`,
  createdAt,
  status: "open",
  ...extra,
});

/** A profile store holding only the name, as the dialogs read and set it. */
function nameStore(name: string) {
  return createStore({ state: { ...initialProfileState, name } }, ({ update }) => ({
    setName: {
      type: "async" as const,
      concurrency: "enqueue" as const,
      execute: async (next: string) => update("state", (s) => ({ ...s, name: next })),
    },
  })) as unknown as ProfileStore;
}

async function show(name: string) {
  const db = createDb({ features: { invitations } });
  db.run(invitationsLoaded, [
    invitation("trusted", 1, { inviterTrust: "trusted" }),
    invitation("changed", 3, { inviterTrust: "changed" }),
    invitation("unknown", 2),
  ]);
  const onClose = vi.fn();
  await render(
    <DbProvider db={db}>
      <ProfileStoreContext.Provider value={nameStore(name)}>
        <InvitationsDialog onClose={onClose} />
      </ProfileStoreContext.Provider>
    </DbProvider>,
  );
  const block = (id: string) => document.querySelector<HTMLElement>(`[data-invitation-id="${id}"]`)!;
  const button = (id: string, label: string) =>
    [...block(id).querySelectorAll("button")].find((b) => b.textContent === label)!;
  const status = (id: string) => db.read(invitationsTable.get(id))?.status;
  return { db, onClose, block, button, status };
}

const dialogs = () => [...document.querySelectorAll('[role="dialog"]')];
const buttons = (label: string) =>
  [...document.querySelectorAll("button")].filter((b) => b.textContent === label);

describe("InvitationsDialog", () => {
  it("shows the newest first, the trusted line without a fingerprint, and the fingerprint with the warning when changed", async () => {
    const f = await show("Bo");
    const blocks = [...document.querySelectorAll("[data-invitation-id]")].map((b) =>
      b.getAttribute("data-invitation-id"),
    );
    expect(blocks).toEqual(["changed", "unknown", "trusted"]);
    const trusted = f.block("trusted").textContent!;
    expect(trusted).toContain("From Person trusted (trusted@test.pemra)");
    expect(trusted).toContain("You've verified this person.");
    expect(trusted).not.toContain("Inviter fingerprint:");
    expect(f.block("trusted").querySelector("[data-fingerprint-line]")).toBeNull();
    const lines = [...f.block("changed").querySelectorAll("[data-fingerprint-line]")].map(
      (l) => l.textContent,
    );
    expect(lines).toEqual(["0a1b 2c3d 4e5f 6071", "8293 a4b5 c6d7 e8f9"]);
    expect(f.block("changed").textContent).toContain("identity key has changed");
    expect(f.block("unknown").textContent).toContain("Inviter fingerprint:");
    expect(f.block("unknown").textContent).not.toContain("identity key has changed");
  });

  it("asks for a name first: cancelling accepts nothing, saving accepts; then every button waits", async () => {
    const f = await show("");
    await click(f.button("unknown", "Accept"));
    expect(dialogs().map((d) => d.textContent)).toContainEqual(expect.stringContaining("Add your name"));
    await click(buttons("Cancel")[0]!);
    expect(dialogs()).toHaveLength(1);
    expect(f.status("unknown")).toBe("open");

    await click(f.button("unknown", "Accept"));
    const field = document.querySelectorAll<HTMLInputElement>('[role="dialog"] input')[0]!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "Bo");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await click(buttons("Save")[0]!);
    expect(f.status("unknown")).toBe("accepting");
    expect(f.button("unknown", "Accepting...")).toBeDefined();
    const answers = [...document.querySelectorAll("[data-invitation-id] button")];
    expect(answers).toHaveLength(6);
    expect(answers.every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });

  it("shows the failure line, and closes itself when the last invitation is gone", async () => {
    const f = await show("Bo");
    await click(f.button("trusted", "Decline"));
    expect(f.status("trusted")).toBe("rejecting");
    await act(async () => f.db.run(invitationAcceptFailed, "changed"));
    expect(dialogs()[0]!.textContent).toContain("Failed to accept");
    await act(async () => {
      for (const id of ["trusted", "changed", "unknown"]) f.db.run(invitationAnswered, id);
    });
    expect(f.onClose).toHaveBeenCalledTimes(1);
  });
});
