// Key rotation across three users, each on a device of the bench: owner A, members B and C.
// The grants and owed rekeys are those of real pull replies of the fake server.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ProjectKeyGrant } from "../../../app/api/api-types";
import {
  countCalls,
  createProject,
  invite,
  localKeySet,
  openUser,
  trust,
  wrapFor,
  type User,
} from "./projectMembers";

let a: User;
let b: User;
let c: User;
/** In none of the projects here. */
let d: User;

beforeAll(async () => {
  a = await openUser();
  b = await openUser();
  c = await openUser();
  d = await openUser();
}, 60_000);
afterAll(async () => {
  for (const user of [a, b, c, d]) await user?.close();
});

async function pulled(user: User) {
  const reply = await user.device.api.pull({ since: 0 });
  return { grants: reply.grants ?? [], owed: reply.owed_rekeys ?? [] };
}

/** A project of A's with B and C as members. */
async function sharedProject() {
  const project = await createProject(a);
  await invite(a, b, project.projectId, project.keySet);
  await invite(a, c, project.projectId, project.keySet);
  return project;
}

/**
 * A grant for B, made as a rotating device makes them (by A unless another signer is given) but
 * with the given set, epoch and box recipient.
 */
async function grantFor(
  projectId: string,
  keySet: Uint8Array,
  keyEpoch: number,
  boxTo: User = b,
  signer: User = a,
): Promise<ProjectKeyGrant> {
  const fields = { version: 1, projectId, keyEpoch, recipientUserId: b.userId };
  const ecies_blob = signer.sync.sealGrant((await boxTo.published()).bundle, keySet, fields);
  return {
    recipient_user_id: b.userId,
    key_epoch: keyEpoch,
    version: 1,
    ecies_blob,
    signature: signer.sync.signGrant(await signer.seed(), fields, ecies_blob),
    project_id: projectId,
    created_by: signer.userId,
  };
}

describe("a rotation across devices", () => {
  it("reaches the remaining member only, verified on both sides; a flipped byte is refused", async () => {
    const { projectId, keySet } = await sharedProject();
    await trust(a, b);
    await trust(b, a);
    await a.device.api.removeMember(projectId, c.userId);

    const owed = (await pulled(a)).owed;
    expect(owed).toContain(projectId);
    const rekeys = countCalls(a, "rekeyProject");
    expect(await a.sync.fulfillOwedRekeys(a.ctx, owed, a.dataKey, a.userId)).toEqual([]);
    const [[, request]] = rekeys.calls as [
      [string, { grants: ProjectKeyGrant[]; expected_base_epoch: number }],
    ];
    expect(request.expected_base_epoch).toBe(0);
    expect(request.grants.map((g) => [g.recipient_user_id, g.key_epoch])).toEqual([[b.userId, 1]]);
    const rotated = (await localKeySet(a, projectId))!;
    expect(a.crypto.keySetGenerations(rotated)).toBe(2);
    expect(rotated.subarray(0, 33)).toEqual(
      a.crypto.appendKeyGeneration(keySet, new Uint8Array(32)).subarray(0, 33),
    );
    expect(a.device.logged(`sync.fulfillOwedRekeys: rotated project ${projectId} to epoch 1`)).toHaveLength(
      1,
    );
    expect((await pulled(a)).owed).not.toContain(projectId);

    const grants = (await pulled(b)).grants.filter((g) => g.project_id === projectId);
    expect(grants).toHaveLength(1);
    const flipped = { ...grants[0]!, ecies_blob: grants[0]!.ecies_blob.slice() };
    flipped.ecies_blob[50]! ^= 1;
    expect(await b.sync.adoptGrants(b.ctx, [flipped], b.dataKey, b.userId)).toEqual([]);
    expect(b.device.eventsNamed("syncError")).toContain(
      `Failed to verify a project key update (${projectId}). It may be corrupt.`,
    );
    expect(b.crypto.keySetGenerations((await localKeySet(b, projectId))!)).toBe(1);

    expect(await b.sync.adoptGrants(b.ctx, grants, b.dataKey, b.userId)).toEqual([]);
    expect(await localKeySet(b, projectId)).toEqual(rotated);
    expect(b.device.logged(`sync.adoptGrants: adopted epoch 1 for project ${projectId}`)).toHaveLength(1);
    // Uploaded: the server no longer lists the grant, and B's own copy opens at epoch 1.
    expect((await pulled(b)).grants.filter((g) => g.project_id === projectId)).toEqual([]);
    const { encrypted_project_key } = await b.device.api.getProjectKey(projectId);
    expect(await b.sync.unwrapProjectKey(b.dataKey, encrypted_project_key, projectId, b.userId)).toEqual(
      rotated,
    );

    // A note A seals at the new epoch opens on B.
    const { key, epoch } = a.sync.newestKey(rotated);
    const sealed = await a.crypto.encryptEnvelope(key, new Uint8Array([42]), a.crypto.noteLabel("n1"), epoch);
    const bSet = await b.sync.resolveKeySet(b.device.deps.projectsRepo, projectId, b.dataKey);
    const bKey = b.crypto.keySetGeneration(bSet, b.crypto.envelopeEpoch(sealed))!;
    expect(await b.crypto.decryptEnvelope(bKey, sealed, b.crypto.noteLabel("n1"))).toEqual(
      new Uint8Array([42]),
    );

    // Nothing reaches C: no grant, and the server refuses it the key.
    expect((await pulled(c)).grants).toEqual([]);
    await expect(c.device.api.getProjectKey(projectId)).rejects.toMatchObject({ status: 403 });
  });
});

describe("grants put aside or refused", () => {
  // Each case runs on a fresh project shared with B (at epoch 0 on B's device).
  const cases: {
    name: string;
    /** What B holds for A. */
    contact: "wrong" | "right";
    grants(projectId: string, keySet: Uint8Array): Promise<ProjectKeyGrant[]>;
    deferral?: (projectId: string, fingerprintA: string) => object;
    error?: (projectId: string) => string;
    log?: (projectId: string) => string;
  }[] = [
    {
      name: "a signer who is not in the project",
      contact: "right",
      grants: async (p, set) => [{ ...(await grantFor(p, appendOne(set), 1)), created_by: randomUUID() }],
      log: (p) => `sync.adoptGrants: refused grant for project ${p} by `,
    },
    {
      name: "a member signer who is not a trusted contact",
      contact: "right",
      grants: async (p, set) => [{ ...(await grantFor(p, appendOne(set), 1)), created_by: c.userId }],
      deferral: (p) => ({ projectId: p, signerUserId: c.userId, signerEmail: c.email, reason: "unknown" }),
    },
    {
      name: "a trusted signer whose key changed",
      contact: "wrong",
      grants: async (p, set) => [await grantFor(p, appendOne(set), 1)],
      deferral: (p, fp) => ({
        projectId: p,
        signerUserId: a.userId,
        signerEmail: a.email,
        signerFingerprint: fp,
        reason: "changed",
      }),
    },
    {
      name: "a box sealed to someone else",
      contact: "right",
      grants: async (p, set) => [await grantFor(p, appendOne(set), 1, c)],
      error: (p) => `Failed to decrypt a project key update (${p}). It may be corrupt.`,
      log: (p) => `sync.adoptGrants: grant decrypt failed for project ${p}: `,
    },
    {
      name: "a set whose newest epoch is not key_epoch",
      contact: "right",
      grants: async (p, set) => [await grantFor(p, appendOne(appendOne(set)), 1)],
      error: (p) => `A project key update (${p}) was malformed and was ignored.`,
      log: (p) => `sync.adoptGrants: grant container epoch mismatch for project ${p}`,
    },
    {
      name: "a grant of another version",
      contact: "right",
      grants: async (p, set) => [{ ...(await grantFor(p, appendOne(set), 1)), version: 2 }],
      log: (p) => `sync.adoptGrants: ignoring grant version 2 for project ${p}`,
    },
  ];

  function appendOne(set: Uint8Array): Uint8Array {
    return a.crypto.appendKeyGeneration(set, a.crypto.randomKey());
  }

  it("a verified contact outside the project cannot replace its key set", async () => {
    const { projectId, keySet } = await createProject(a);
    await invite(a, b, projectId, keySet);
    await trust(b, a);
    await trust(b, d);
    const grant = await grantFor(projectId, appendOne(keySet), 1, b, d);
    expect(await b.sync.adoptGrants(b.ctx, [grant], b.dataKey, b.userId)).toEqual([]);
    expect(
      b.device.logged(
        `sync.adoptGrants: refused grant for project ${projectId} by ${d.userId}, who is not a member of it`,
      ),
    ).toHaveLength(1);
    expect(await localKeySet(b, projectId)).toEqual(keySet);
  });

  for (const testCase of cases) {
    it(`${testCase.name}: nothing is adopted`, async () => {
      const { projectId, keySet } = await createProject(a);
      await invite(a, b, projectId, keySet);
      await invite(a, c, projectId, keySet);
      const fingerprintA = (await a.published()).fingerprint;
      await trust(b, a, testCase.contact === "wrong" ? "0000 1111" : undefined);
      const errorsBefore = b.device.eventsNamed("syncError").length;
      const grants = await testCase.grants(projectId, keySet);

      const deferrals = await b.sync.adoptGrants(b.ctx, grants, b.dataKey, b.userId);
      if (testCase.deferral)
        expect(deferrals).toEqual([expect.objectContaining(testCase.deferral(projectId, fingerprintA))]);
      else expect(deferrals).toEqual([]);
      const errors = b.device.eventsNamed("syncError").slice(errorsBefore);
      expect(errors).toEqual(testCase.error ? [testCase.error(projectId)] : []);
      if (testCase.log) expect(b.device.logged(testCase.log(projectId))).toHaveLength(1);
      expect(await localKeySet(b, projectId)).toEqual(keySet);
    });
  }
});

describe("signer lookups and epochs already held", () => {
  it("two grants by one signer cost one lookup; one below the held epoch is skipped silently; one at it is uploaded again", async () => {
    const { projectId, keySet } = await createProject(a);
    await invite(a, b, projectId, keySet);
    await trust(b, a);
    // The server's project must be at epoch 1 for B's upload of it.
    const rotated = a.crypto.appendKeyGeneration(keySet, a.crypto.randomKey());
    const grant = await grantFor(projectId, rotated, 1);
    await a.device.api.rekeyProject(projectId, {
      expected_base_epoch: 0,
      owner_key_blob: await wrapFor(a, projectId, rotated),
      grants: [{ ...grant, project_id: undefined, created_by: undefined }],
    });
    const lookups = countCalls(b, "lookupUser");
    const uploads = countCalls(b, "uploadProjectKey");
    expect(await b.sync.adoptGrants(b.ctx, [grant, grant], b.dataKey, b.userId)).toEqual([]);
    expect(lookups.calls).toEqual([[a.email]]);
    expect(uploads.calls).toHaveLength(2);
    expect(await localKeySet(b, projectId)).toEqual(rotated);

    const logsBefore = b.device.logs.length;
    const old = await grantFor(projectId, keySet, 0);
    expect(await b.sync.adoptGrants(b.ctx, [old], b.dataKey, b.userId)).toEqual([]);
    expect(b.device.logs.slice(logsBefore)).toEqual([]);
    expect(uploads.calls).toHaveLength(2);
    expect(await localKeySet(b, projectId)).toEqual(rotated);
  });
});

describe("rotations held or refused", () => {
  it("an unverified invitee beside two verified members sends nothing and holds only the invitee", async () => {
    const d = await openUser();
    try {
      const { projectId, keySet } = await sharedProject();
      await invite(a, d, projectId, keySet, false);
      await trust(a, b);
      await trust(a, c);
      const rekeys = countCalls(a, "rekeyProject");
      const holds = await a.sync.fulfillOwedRekeys(a.ctx, [projectId], a.dataKey, a.userId);
      expect(holds).toEqual([
        {
          projectId,
          unverifiedRecipients: [
            { userId: d.userId, email: d.email, fingerprint: (await d.published()).fingerprint },
          ],
        },
      ]);
      expect(rekeys.calls).toEqual([]);
      expect(await localKeySet(a, projectId)).toEqual(keySet);
    } finally {
      await d.close();
    }
  });

  it("a project at epoch 65535 gives the limit text on every call and is never rotated", async () => {
    const { projectId } = await createProject(a);
    const full = new Uint8Array(1 + 32 * 65536);
    full[0] = 1;
    await a.device.deps.projectsRepo.updateEncryptionKey(projectId, full);
    const rekeys = countCalls(a, "rekeyProject");
    for (let call = 0; call < 2; call++) {
      expect(await a.sync.fulfillOwedRekeys(a.ctx, [projectId], a.dataKey, a.userId)).toEqual([]);
    }
    const text = `Project ${projectId} has reached its key rotation limit.`;
    expect(a.device.eventsNamed("syncError").filter((e) => e === text)).toHaveLength(2);
    expect(rekeys.calls).toEqual([]);
  }, 90_000);

  it("a 409 leaves the local set unless the server's has more generations", async () => {
    // Local base 1, server at epoch 0 with one generation: refused, and the local set stays.
    const ahead = await createProject(a);
    const two = a.crypto.appendKeyGeneration(ahead.keySet, a.crypto.randomKey());
    await a.device.deps.projectsRepo.updateEncryptionKey(ahead.projectId, two);
    // Local base 0, server already at epoch 1 (rotated elsewhere): the server's set is taken.
    const behind = await createProject(a);
    const serverSet = a.crypto.appendKeyGeneration(behind.keySet, a.crypto.randomKey());
    await a.device.api.rekeyProject(behind.projectId, {
      expected_base_epoch: 0,
      owner_key_blob: await wrapFor(a, behind.projectId, serverSet),
      grants: [],
    });

    await a.sync.fulfillOwedRekeys(a.ctx, [ahead.projectId, behind.projectId], a.dataKey, a.userId);
    for (const { projectId } of [ahead, behind]) {
      expect(
        a.device.logged(`sync.fulfillOwedRekeys: 409 on ${projectId}, reconciling and re-driving: `),
      ).toHaveLength(1);
    }
    expect(await localKeySet(a, ahead.projectId)).toEqual(two);
    expect(await localKeySet(a, behind.projectId)).toEqual(serverSet);
  });
});
