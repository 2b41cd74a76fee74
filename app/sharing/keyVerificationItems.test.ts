import { describe, expect, it } from "vitest";
import type { RekeyDeferral, RekeyHold } from "../sync/appEvents";
import { groupKeyVerificationItems, type KeyVerificationItem } from "./keyVerificationItems";

const names: Record<string, string> = { p1: "Work", p2: "Home", p3: "Trips" };
const projectName = (id: string) => names[id] ?? id;

const deferral = (
  projectId: string,
  signer: string,
  reason: RekeyDeferral["reason"] = "unknown",
  fingerprint = `fp-${signer}`,
): RekeyDeferral => ({
  projectId,
  signerUserId: signer,
  signerEmail: `${signer}@example.com`,
  signerFingerprint: fingerprint,
  reason,
});

const hold = (projectId: string, ...users: string[]): RekeyHold => ({
  projectId,
  unverifiedRecipients: users.map((u) => ({ userId: u, email: `${u}@example.com`, fingerprint: `fp-${u}` })),
});

const item = (user: string, projectNames: string[], changed = false): KeyVerificationItem => ({
  userId: user,
  email: `${user}@example.com`,
  fingerprint: `fp-${user}`,
  changed,
  projectNames,
});

describe("groupKeyVerificationItems", () => {
  it.each<[string, RekeyDeferral[], RekeyHold[], KeyVerificationItem[]]>([
    [
      "two deferrals of one signer, one of them changed",
      [deferral("p1", "ann"), deferral("p2", "ann", "changed")],
      [],
      [item("ann", ["Work", "Home"], true)],
    ],
    [
      "a held recipient who is also a signer",
      [deferral("p1", "ann")],
      [hold("p2", "bob", "ann"), hold("p1", "ann")],
      [item("ann", ["Work", "Home"]), item("bob", ["Home"])],
    ],
    ["a project missing from the feature", [deferral("gone-id", "ann")], [], [item("ann", ["gone-id"])]],
    [
      "the first e-mail and fingerprint win",
      [
        deferral("p1", "ann"),
        { ...deferral("p2", "ann", "unknown", "fp-new"), signerEmail: "new@example.com" },
      ],
      [{ projectId: "p3", unverifiedRecipients: [{ userId: "ann", email: "x@y", fingerprint: "fp-x" }] }],
      [item("ann", ["Work", "Home", "Trips"])],
    ],
    ["nothing reported", [], [hold("p1")], []],
  ])("%s", (_name, deferrals, holds, expected) => {
    expect(groupKeyVerificationItems(deferrals, holds, projectName)).toEqual(expected);
  });
});
