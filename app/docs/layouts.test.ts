import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import {
  applyProjectOrder,
  createProfileDoc,
  createProjectMeta,
  dataMinVersion,
  patchNoteMeta,
  patchProfile,
  patchProjectMeta,
  putTrustedContact,
  readNoteMeta,
  readProfile,
  readProjectMeta,
  readTrustedContacts,
  withDocFromUpdate,
  type NoteMetaPatch,
} from "./index";
import { makeUpdate } from "./testSupport";

const emptyUpdate = makeUpdate([]);

function metaOf(update: Uint8Array): Record<string, unknown> {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, update);
  const meta = doc.getMap("meta").toJSON();
  doc.destroy();
  return meta;
}

describe("note metadata", () => {
  it.each([
    [
      "nothing stored",
      {},
      { isTask: false, isDone: false, archived: false, timestamp: null, reminderAt: null, importId: null },
    ],
    [
      "every value stored",
      { is_task: true, is_done: true, archived: true, timestamp: 5, reminder_at: 9, import_id: "x" },
      { isTask: true, isDone: true, archived: true, timestamp: 5, reminderAt: 9, importId: "x" },
    ],
    [
      "values of the wrong type",
      { is_task: 1, is_done: "true", archived: false, timestamp: "5", reminder_at: "9", import_id: 7 },
      { isTask: false, isDone: false, archived: false, timestamp: null, reminderAt: null, importId: null },
    ],
  ])("reads %s", (_name, stored, expected) => {
    expect(readNoteMeta(makeUpdate([], stored))).toEqual(expected);
  });

  const full = {
    is_task: true,
    is_done: true,
    archived: true,
    timestamp: 5,
    reminder_at: 9,
    import_id: "x",
    m: "0.5.0",
  };
  it.each<[string, Record<string, unknown>, NoteMetaPatch, Record<string, unknown>]>([
    ["an empty patch changes nothing", full, {}, full],
    [
      "isTask false also clears is_done",
      full,
      { isTask: false },
      { ...full, is_task: undefined, is_done: undefined },
    ],
    [
      "isTask false with isDone true keeps is_done",
      full,
      { isTask: false, isDone: true },
      { ...full, is_task: undefined },
    ],
    [
      "flags set as true",
      {},
      { isTask: true, isDone: true, archived: true },
      { is_task: true, is_done: true, archived: true },
    ],
    ["archived false deletes the key", full, { archived: false }, { ...full, archived: undefined }],
    [
      "null deletes the times and the import id",
      full,
      { timestamp: null, reminderAt: null, importId: null },
      { ...full, timestamp: undefined, reminder_at: undefined, import_id: undefined },
    ],
    [
      "numbers and text are stored",
      {},
      { timestamp: 1, reminderAt: 2, importId: "i" },
      { timestamp: 1, reminder_at: 2, import_id: "i" },
    ],
  ])("patch: %s", (_name, stored, patch, expected) => {
    const result = metaOf(patchNoteMeta(makeUpdate([], stored), patch));
    const wanted = Object.fromEntries(Object.entries(expected).filter(([, v]) => v !== undefined));
    expect(result).toEqual(wanted);
  });

  it("keeps the content and merges with a concurrent edit of the old state", () => {
    const base = makeUpdate([{ el: "paragraph", children: [{ runs: ["hi"] }] }]);
    const patched = patchNoteMeta(base, { isTask: true });
    const other = patchNoteMeta(base, { archived: true });
    const doc = new Y.Doc();
    Y.applyUpdate(doc, patched);
    Y.applyUpdate(doc, other);
    expect(doc.getXmlFragment("content").toString()).toBe("<paragraph>hi</paragraph>");
    expect(doc.getMap("meta").toJSON()).toEqual({ is_task: true, archived: true });
    doc.destroy();
  });

  it("propagates the library's error for bytes that are not an update", () => {
    expect(() => readNoteMeta(new Uint8Array([1, 2, 3, 4, 5]))).toThrow();
  });
});

describe("withDocFromUpdate", () => {
  it("returns the result of an async function and destroys the document afterwards", async () => {
    let seen: Y.Doc | null = null;
    const result = await withDocFromUpdate(makeUpdate([], { timestamp: 3 }), async (doc) => {
      seen = doc;
      await Promise.resolve();
      expect(doc.isDestroyed).toBe(false);
      return doc.getMap("meta").get("timestamp");
    });
    expect(result).toBe(3);
    expect(seen!.isDestroyed).toBe(true);
  });

  it("destroys the document when the function rejects", async () => {
    let seen: Y.Doc | null = null;
    await expect(
      withDocFromUpdate(emptyUpdate, async (doc) => {
        seen = doc;
        throw new Error("boom");
      }),
    ).rejects.toThrow("boom");
    expect(seen!.isDestroyed).toBe(true);
  });
});

describe("project metadata", () => {
  const load = (update: Uint8Array) => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, update);
    const meta = readProjectMeta(doc);
    doc.destroy();
    return meta;
  };

  it.each([
    [
      "without an import id",
      createProjectMeta("Work", "#ff0000"),
      { name: "Work", color: "#ff0000", importId: null, archivedAt: null },
    ],
    [
      "with an empty import id",
      createProjectMeta("W", "#000000", ""),
      { name: "W", color: "#000000", importId: null, archivedAt: null },
    ],
    [
      "with an import id",
      createProjectMeta("W", "#000000", "old"),
      { name: "W", color: "#000000", importId: "old", archivedAt: null },
    ],
    [
      "of a document without meta",
      emptyUpdate,
      { name: "", color: "#3b82f6", importId: null, archivedAt: null },
    ],
  ])("reads a document %s", (_name, update, expected) => {
    expect(load(update)).toEqual(expected);
  });

  it("patches present fields and deletes on null", () => {
    const created = createProjectMeta("A", "#111111", "imp");
    const patched = patchProjectMeta(created, { name: "B", archivedAt: 42 });
    expect(load(patched)).toEqual({ name: "B", color: "#111111", importId: "imp", archivedAt: 42 });
    expect(load(patchProjectMeta(patched, { importId: null, archivedAt: null, color: "#222222" }))).toEqual({
      name: "B",
      color: "#222222",
      importId: null,
      archivedAt: null,
    });
  });
});

describe("profiles", () => {
  it("creates, reads and patches the name and the order", () => {
    expect(readProfile(createProfileDoc())).toEqual({ name: "", projectOrder: [] });
    const created = createProfileDoc({ name: "Ann", projectOrder: ["a", "b", "c"] });
    expect(readProfile(created)).toEqual({ name: "Ann", projectOrder: ["a", "b", "c"] });
    expect(readProfile(patchProfile(created, { projectOrder: ["c", "a"] }))).toEqual({
      name: "Ann",
      projectOrder: ["c", "a"],
    });
    expect(readProfile(patchProfile(created, { name: "Bo" }))).toEqual({
      name: "Bo",
      projectOrder: ["a", "b", "c"],
    });
  });

  it("merges a reorder on one device with an added project on another", () => {
    const base = createProfileDoc({ projectOrder: ["a", "b"] });
    const reordered = patchProfile(base, { projectOrder: ["b", "a"] });
    const added = patchProfile(base, { projectOrder: ["a", "b", "c"] });
    const doc = new Y.Doc();
    Y.applyUpdate(doc, reordered);
    Y.applyUpdate(doc, added);
    expect(doc.getArray("projectOrder").toArray()).toEqual(["b", "a", "c"]);
    doc.destroy();
  });
});

describe("applyProjectOrder", () => {
  it.each([
    [
      ["a", "b", "c"],
      ["c", "a"],
    ],
    [
      ["a", "b", "c"],
      ["a", "d"],
    ],
    [["a", "b", "c"], []],
    [[], ["x", "y"]],
    [
      ["a", "b", "c", "d"],
      ["d", "c", "b", "a"],
    ],
    [
      ["a", "b"],
      ["a", "b"],
    ],
  ])("turns %j into %j", (start, wanted) => {
    const doc = new Y.Doc();
    const array = doc.getArray<string>("projectOrder");
    array.insert(0, start);
    applyProjectOrder(array, wanted);
    expect(array.toArray()).toEqual(wanted);
    doc.destroy();
  });

  it("uses the few operations of its algorithm", () => {
    const doc = new Y.Doc();
    const array = doc.getArray<string>("order");
    const trace = (start: string[], wanted: string[]) => {
      array.delete(0, array.length);
      array.insert(0, start);
      const ops: string[] = [];
      const sub = (e: Y.YArrayEvent<string>) => ops.push(JSON.stringify(e.changes.delta));
      array.observe(sub);
      applyProjectOrder(array, wanted);
      array.unobserve(sub);
      return ops;
    };
    // [a, b, c] -> [c, a]: delete b, then move c to the front.
    expect(trace(["a", "b", "c"], ["c", "a"])).toEqual([
      '[{"retain":1},{"delete":1}]',
      '[{"retain":1},{"delete":1}]',
      '[{"insert":["c"]}]',
    ]);
    // [a, b, c] -> [a, d]: delete c and b, insert d at index 1.
    expect(trace(["a", "b", "c"], ["a", "d"])).toEqual([
      '[{"retain":2},{"delete":1}]',
      '[{"retain":1},{"delete":1}]',
      '[{"retain":1},{"insert":["d"]}]',
    ]);
    doc.destroy();
  });
});

describe("trusted contacts", () => {
  it("replaces an entry whole, sorts newest first and keeps map order on ties", () => {
    let update = createProfileDoc({ name: "me" });
    update = putTrustedContact(update, { userId: "u1", email: "a@x", fingerprint: "f1", verifiedAt: 10 });
    update = putTrustedContact(update, { userId: "u2", email: "b@x", fingerprint: "f2", verifiedAt: 30 });
    update = putTrustedContact(update, { userId: "u3", email: "c@x", fingerprint: "f3", verifiedAt: 10 });
    update = putTrustedContact(update, { userId: "u1", email: "new@x", fingerprint: "f9", verifiedAt: 10 });
    const ids = readTrustedContacts(update).map((c) => c.userId);
    expect(ids[0]).toBe("u2");
    // u1 and u3 tie; the map yields them in its own order, which the sort keeps.
    const doc = new Y.Doc();
    Y.applyUpdate(doc, update);
    const mapOrder = [...doc.getMap<{ userId: string }>("trustedContacts").values()].map((v) => v.userId);
    doc.destroy();
    expect(ids.slice(1)).toEqual(mapOrder.filter((id) => id !== "u2"));
    expect(readTrustedContacts(update).find((c) => c.userId === "u1")).toEqual({
      userId: "u1",
      email: "new@x",
      fingerprint: "f9",
      verifiedAt: 10,
    });
  });

  it("skips values without a text userId and fills missing fields", () => {
    const doc = new Y.Doc();
    const map = doc.getMap<unknown>("trustedContacts");
    map.set("a", { userId: "a" });
    map.set("b", { userId: 5, email: "x" });
    map.set("c", "not an object");
    const update = Y.encodeStateAsUpdate(doc);
    doc.destroy();
    expect(readTrustedContacts(update)).toEqual([{ userId: "a", email: "", fingerprint: "", verifiedAt: 0 }]);
  });
});

it("stamps 0.5.0 as the minimum data version", () => {
  expect(dataMinVersion).toBe("0.5.0");
});
