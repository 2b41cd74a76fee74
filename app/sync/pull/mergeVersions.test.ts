import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { noteDoc } from "../../db/notesTestSupport";
import { computeNoteProjection } from "../../docs";
import { mergeVersions } from "./mergeVersions";

const one = noteDoc({ text: "one", tags: ["a"] });
const two = noteDoc({ text: "two", meta: { timestamp: 7 } });

/** The plaintext and tags of a stored state, loaded as a reader would load it. */
function read(state: Uint8Array): { plaintext: string; tags: string[] } {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, state);
  const { plaintext, tags } = computeNoteProjection(doc);
  doc.destroy();
  return { plaintext, tags: [...tags] };
}

describe("the merged state of a note's versions", () => {
  it.each([
    { what: "one version of a new note", base: null, updates: [one], has: ["one"], tags: ["a"] },
    { what: "two versions of a new note", base: null, updates: [one, two], has: ["one", "two"], tags: ["a"] },
    { what: "one version onto a held note", base: one, updates: [two], has: ["one", "two"], tags: ["a"] },
  ])("$what holds every version merged", ({ base, updates, has, tags }) => {
    const { merged, failures } = mergeVersions(base, updates);
    expect(failures).toEqual(updates.map(() => null));
    const stored = read(merged!.state);
    for (const text of has) expect(stored.plaintext).toContain(text);
    expect(stored.tags).toEqual(tags);
    // What the row's columns are derived from is the state that is stored.
    expect(merged!.projection.plaintext).toBe(stored.plaintext);
  });

  it("keeps a new note's single version as it came, and merges the next one onto it", () => {
    const first = mergeVersions(null, [two]).merged!;
    expect(first.state).toEqual(two);
    expect(first.timestamp).toBe(7);
    const again = mergeVersions(first.state, [two]).merged!;
    expect(read(again.state)).toEqual(read(two));
  });

  it("leaves out a version that does not apply, the one before it kept", () => {
    const { merged, failures } = mergeVersions(null, [one, new Uint8Array([0xff, 0xff, 0xff])]);
    expect(failures[0]).toBeNull();
    expect(failures[1]).not.toBeNull();
    expect(read(merged!.state).plaintext).toContain("one");
  });
});
