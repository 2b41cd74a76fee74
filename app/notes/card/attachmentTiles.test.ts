// The URL cache is page-wide: this file has it to itself, so no card of another test that
// resolves its image late can take a place in it meanwhile.
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { beforeAll, expect, it, vi } from "vitest";
import { dbHostForFile } from "../../db/testHost";
import { storeFixture, type StoreFixture } from "../../stores/notes/notesStoreTestSupport";
import { attachmentUrlCache, attachmentUrlCacheSize, resolveTiles } from "./attachmentTiles";

const dbHost = dbHostForFile();
const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
let fixture: StoreFixture;
beforeAll(async () => {
  fixture = await storeFixture(dbHost);
});

it("revoke the oldest cached URL when a new image is cached past the limit, and make it again", async () => {
  attachmentUrlCache.clear();
  const rows = Array.from({ length: attachmentUrlCacheSize + 1 }, () => ({
    id: randomUUID(),
    note_id: "n",
    mime_type: "image/png",
    width: null,
    height: null,
    pending_upload: 0,
    deleted_locally: 0,
    pending_download: 0,
    filename: null,
    c: null,
    m: null,
  }));
  for (const row of rows) writeFileSync(path.join(fixture.files.dir, row.id), png);
  const revoke = vi.spyOn(URL, "revokeObjectURL");
  // The files are read in parallel, so the oldest entry is the one whose read ended first.
  const create = vi.spyOn(URL, "createObjectURL");
  const first = await resolveTiles(rows.slice(0, attachmentUrlCacheSize), fixture.files.read);
  expect(revoke).not.toHaveBeenCalled();
  const oldestUrl = create.mock.results[0]!.value as string;
  const oldest = first.find((tile) => tile.url === oldestUrl)!;
  await resolveTiles(rows.slice(attachmentUrlCacheSize), fixture.files.read);
  expect(revoke.mock.calls).toEqual([[oldestUrl]]);
  expect([attachmentUrlCache.size, attachmentUrlCache.has(oldest.id)]).toEqual([
    attachmentUrlCacheSize,
    false,
  ]);
  const [again] = await resolveTiles(
    rows.filter((row) => row.id === oldest.id),
    fixture.files.read,
  );
  expect(again!.url).toMatch(/^blob:/);
  expect(again!.url).not.toBe(oldestUrl);
});
