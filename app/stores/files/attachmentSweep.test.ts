// Attachment files a crash leaves behind, with the real host killed by SIGKILL between writing a
// new note's files and committing the note, or in the middle of a file's write. When the account
// opens again, the files no row names and the host's temporary files are gone, and nothing else.
import { mkdirSync, readdirSync, symlinkSync, watch, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, expect, it, vi } from "vitest";

import { startHarness, type Harness } from "../../../tests/harness";
import { noteDoc } from "../../db/notesTestSupport";
import type { HostRequest, HostResponse, Transport } from "../../host/transport";

const userId = "0190a0a0-0000-7000-8000-0000000000aa";
const harnesses: Harness[] = [];
afterEach(async () => {
  for (const h of harnesses.splice(0)) await h.close();
});

/** The page's modules as a new page load has them, its commands going to `transport`. */
async function freshPage(transport: Transport) {
  vi.resetModules();
  (await import("../../host/invoke")).setTransport(transport);
  const session = await import("../session/session");
  session.wirePage({ apiOrigin: "http://127.0.0.1:9" });
  return { session, logger: (await import("../../host/logger")).logger };
}

const picture = (size: number) => ({ data: new Uint8Array(size).fill(7), mimeType: "image/png" });

type Crash = "before the commit" | "while the second picture is written";

/** Forwards to `host` until the crash point, where the host is killed. */
function crashingAt(host: Harness, dir: () => string, crash: Crash) {
  let armed = false;
  let writes = 0;
  const transport: Transport = {
    send(request: HostRequest): Promise<HostResponse> {
      const intoFolder =
        armed &&
        request.cmd === "plugin:fs|write_file" &&
        decodeURIComponent(request.headers?.path ?? "").startsWith(`${dir()}/`);
      if (intoFolder) writes++;
      if (armed && crash === "before the commit" && request.cmd === "sql_transaction_begin" && writes === 2) {
        host.kill();
        return host.exited.then(() => Promise.reject(new Error("host killed")));
      }
      if (intoFolder && crash === "while the second picture is written" && writes === 2) {
        // Killed the moment its temporary file appears, long before the write can finish.
        const watcher = watch(dir(), (_event, name) => {
          if (name?.includes(".tmp-")) {
            host.kill();
            watcher.close();
          }
        });
      }
      return host.transport.send(request);
    },
  };
  return { transport, arm: () => void (armed = true) };
}

const crashes: Crash[] = ["before the commit", "while the second picture is written"];

it.each(crashes)("a crash %s leaves no picture in the clear once the account opens again", async (crash) => {
  const first = await startHarness();
  harnesses.push(first);
  let dir = "";
  const crashing = crashingAt(first, () => dir, crash);
  const before = await freshPage(crashing.transport);
  const store = await before.session.initStore(userId);
  await before.session
    .getAccountRepo()!
    .insertLocal({ user_id: userId, encrypted_keypair_seed: new Uint8Array(8) });
  dir = before.session.getAttachmentsDir();
  const kept = await store.operations.createNote({
    crdt_doc: noteDoc({ text: "kept" }),
    attachments: [picture(10)],
  });
  const [keptPicture] = await before.session.getAttachmentsRepo().listByNoteId(kept);
  // What the folder holds that is not ours to remove.
  writeFileSync(path.join(dir, "notes.txt"), "mine");
  writeFileSync(path.join(dir, ".notes.txt.tmp-Ab12Cd"), "mine too");
  mkdirSync(path.join(dir, "0190a0a0-0000-7000-8000-0000000000bb"));
  symlinkSync(path.join(dir, "notes.txt"), path.join(dir, "0190a0a0-0000-7000-8000-0000000000cc"));
  const foreign = readdirSync(dir).filter((n) => n !== keptPicture!.id);

  crashing.arm();
  const lost = store.operations.createNote({
    crdt_doc: noteDoc({ text: "lost" }),
    // The second file is large enough that its write is still under way when the kill comes.
    attachments: [picture(10), picture(crash === "before the commit" ? 10 : 64 << 20)],
  }).promise;
  await expect(lost).rejects.toThrow();
  await first.exited;
  const left = readdirSync(dir).filter((n) => n !== keptPicture!.id && !foreign.includes(n));
  const temporary = left.filter((n) => /^\..+\.tmp-/.test(n));
  expect([left.length - temporary.length, temporary.length], `the crash left ${left.join(", ")}`).toEqual(
    crash === "before the commit" ? [2, 0] : [1, 1],
  );

  const second = await startHarness({ root: first.root });
  harnesses.push(second);
  const after = await freshPage(second.transport);
  const logged = vi.spyOn(after.logger, "info");
  await after.session.initStore(userId);
  await after.session.teardownStore();

  expect(readdirSync(dir).sort()).toEqual([keptPicture!.id, ...foreign].sort());
  expect(logged.mock.calls.map(([line]) => line)).toContain(
    crash === "before the commit"
      ? "attachments.sweep: removed 2 files no attachment names and 0 temporary files"
      : "attachments.sweep: removed 1 files no attachment names and 1 temporary files",
  );
});
