import { describe, expect, it } from "vitest";
import { createAppEventsStore, type RekeyDeferral, type RekeyHold } from "../sync/appEvents";
import {
  createKeyVerificationStore,
  isBannerShown,
  observeKeyVerificationEvents,
  type KeyVerificationStore,
} from "./keyVerificationStore";

const ann: RekeyDeferral = {
  projectId: "p1",
  signerUserId: "ann",
  signerEmail: "ann@example.com",
  signerFingerprint: "aaaa",
  reason: "unknown",
};
const bobHold: RekeyHold = {
  projectId: "p2",
  unverifiedRecipients: [{ userId: "bob", email: "bob@example.com", fingerprint: "bbbb" }],
};

type Step = (store: KeyVerificationStore) => void;
const report =
  (deferrals: RekeyDeferral[], holds: RekeyHold[] = []): Step =>
  (store) => {
    store.operations.setDeferrals(deferrals);
    store.operations.setHolds(holds);
  };
const dismiss: Step = (store) => store.operations.dismissBanner();
const verify: Step = (store) => store.operations.openDialog();
const closeDialog: Step = (store) => store.operations.closeDialog();
const invitations =
  (present: boolean): Step =>
  (store) =>
    store.operations.setInvitationsPresent(present);
const request =
  (email: string): Step =>
  (store) =>
    store.operations.requestVerification(email);

describe("showing the banner", () => {
  it.each<[string, Step[], { banner: boolean; dialog?: boolean }]>([
    ["a first report", [report([ann], [bobHold])], { banner: true }],
    ["empty reports", [report([], [])], { banner: false }],
    [
      "dismissed, then the same lists again",
      [report([ann], [bobHold]), dismiss, report([ann], [bobHold])],
      { banner: false },
    ],
    [
      "dismissed, then a new fingerprint for the same user",
      [report([ann]), dismiss, report([{ ...ann, signerFingerprint: "cccc", reason: "changed" }])],
      { banner: true },
    ],
    ["dismissed, then a new person", [report([ann]), dismiss, report([ann], [bobHold])], { banner: true }],
    ["verify", [report([ann], [bobHold]), verify], { banner: false, dialog: true }],
    [
      "verify, then the dialog closed",
      [report([ann], [bobHold]), verify, closeDialog],
      { banner: false, dialog: false },
    ],
    [
      "a new person while the dialog is open",
      [report([ann]), verify, report([ann], [bobHold])],
      { banner: false, dialog: true },
    ],
  ])("%s", (_name, steps, expected) => {
    const store = createKeyVerificationStore();
    steps.forEach((step) => step(store));
    const view = store.get("view");
    expect(isBannerShown(view)).toBe(expected.banner);
    if (expected.dialog !== undefined) expect(view.dialogOpen).toBe(expected.dialog);
  });
});

describe("showing the verification toast", () => {
  it.each<[string, Step[], string | null]>([
    ["a request with no invitations", [request("eve@example.com")], "eve@example.com"],
    ["a request while invitations exist", [invitations(true), request("eve@example.com")], null],
    ["an invitation arriving drops it", [request("eve@example.com"), invitations(true)], null],
    [
      "after the invitations are gone",
      [invitations(true), invitations(false), request("eve@example.com")],
      "eve@example.com",
    ],
    ["closed", [request("eve@example.com"), (s) => s.operations.closeToast()], null],
  ])("%s", (_name, steps, expected) => {
    const store = createKeyVerificationStore();
    steps.forEach((step) => step(store));
    expect(store.get("view").requesterEmail).toBe(expected);
  });
});

it("takes the lists and requests from the application events, each report replacing the last", async () => {
  const events = createAppEventsStore();
  const store = createKeyVerificationStore();
  const stop = observeKeyVerificationEvents(events, store);
  await events.operations.rekeyDeferred([ann]);
  await events.operations.rekeyHeld([bobHold]);
  await events.operations.verificationRequested("eve@example.com");
  expect(store.get("view")).toMatchObject({
    deferrals: [ann],
    holds: [bobHold],
    requesterEmail: "eve@example.com",
  });
  await events.operations.rekeyDeferred([]);
  expect(store.get("view").deferrals).toEqual([]);
  stop();
  await events.operations.rekeyHeld([]);
  expect(store.get("view").holds).toEqual([bobHold]);
});
