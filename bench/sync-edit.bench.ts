// An edit made on device A shown on device B: A's push, the server's "sync" frame, B's pull of that
// one page, its merge, and B's feed store showing the new text, through two harness hosts against
// the fake server; against A's push with the frame and B's one-page pull measured alone, as a
// ratio of medians from one run. Once with B holding a few notes, once with 10^4 in its database.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { it } from "vitest";
import type { FeedStore } from "../app/stores/feeds/feedStore";
import { noteDoc } from "../app/db/notesTestSupport";
import { appendText, changeNote, newNote } from "../tests/unit/sync/pullSupport";
import { openUser } from "../tests/unit/sync/projectMembers";
import type { TappedSocket } from "../tests/unit/sync/tappedSockets";
import { formatTrace, tapHost, traceEdits, type EditTrace, type TraceMark } from "./editTrace";
import { benchUsers, loadAndServer, loadNow, median } from "./syncFigures";

const REPS = 15;
const users = benchUsers();
// PEMRA_BENCH_TRACE=1 prints the timeline of the median edit: what B does between the frame and
// its feed showing the edit, command by command.
const tracing = process.env.PEMRA_BENCH_TRACE === "1";

/** Resolves with the time the feed first shows `text` in the note. */
function shownIn(feed: FeedStore, noteId: string, text: string): Promise<number> {
  return new Promise((resolve) => {
    const unsubscribe = feed.subscribe("state", ({ data }) => {
      const note = data.pages.flatMap((p) => p.notes).find((n) => n.id === noteId);
      if (note?.plaintext?.includes(text)) {
        unsubscribe();
        resolve(performance.now());
      }
    });
  });
}

/** Resolves with the time the socket next receives a "sync" frame, delivered or held. */
function nextSyncFrame(socket: TappedSocket): Promise<number> {
  return new Promise((resolve) => {
    const received = socket.received;
    const push = received.push.bind(received);
    received.push = (...frames: unknown[]) => {
      if (frames.some((f) => (f as { type?: string }).type === "sync")) {
        received.push = push;
        resolve(performance.now());
      }
      return push(...frames);
    };
  });
}

// B's notes beyond the shared one: older than it, so that it stays in the feed's newest page.
function fillSql(notes: number, docHex: string): string {
  return `BEGIN;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ${notes})
INSERT INTO notes (id, owner_user_id, project_id, created_at, updated_at, crdt_doc, plaintext, html)
SELECT printf('n%07d', i), 'u1', NULL, i, i, X'${docHex}', 'Note ' || i, '<p>Note ' || i || '</p>' FROM c;
COMMIT;
`;
}

async function measure(what: string, held: number): Promise<void> {
  const a = await openUser();
  users.push(a);
  const shared = await newNote(a.device, "shared note");
  await a.sync.pushLocalChanges(a.ctx);
  const b = await openUser({ account: a.device.account, realSteps: true });
  users.push(b);
  // Imported after B's device: its module graph, so that its feed reads B's database.
  const { createFeedStore } = await import("../app/stores/feeds/feedStore");
  const { createFeedRegistry } = await import("../app/stores/feeds/feedRegistry");
  // The feed's debug lines go to the host, which drops them; here they would be printed.
  (await import("../app/host/logger")).logger.debug = () => undefined;
  if (held > 0) {
    const dir = await b.device.host.invoke<string>("plugin:path|resolve_directory", { directory: 13 });
    const docHex = Buffer.from(noteDoc({ text: "Note" })).toString("hex");
    execFileSync("sqlite3", [path.join(dir, b.device.dbFile)], { input: fillSql(held, docHex) });
  }
  const trace: EditTrace | undefined = tracing ? traceEdits() : undefined;
  if (trace) {
    tapHost(trace, a.device.host, "A");
    tapHost(trace, b.device.host, "B");
    const api = b.device.api;
    const pull = api.pull.bind(api);
    api.pull = async (...args) => {
      trace.mark("B asks for the page");
      const page = await pull(...args);
      trace.mark(`B has the page (${page.entries.length} entries)`);
      return page;
    };
  }
  const repo = b.device.deps.notesRepo;
  const registry = createFeedRegistry(() => repo);
  const feed = createFeedStore(repo);
  registry.register("notes", feed);
  // B's notesChanged reaches the registry, as the session's reactions route it.
  const events = b.device.deps.events;
  const routed: typeof events = Object.create(events, {
    notesChanged: {
      value: (change: Parameters<NonNullable<typeof events.notesChanged>>[0]) => {
        trace?.mark("B reports the change, the registry routes it");
        events.notesChanged?.(change);
        void registry.routeNotesChange(change);
      },
    },
  });
  (b.device.deps as { events: typeof events }).events = routed;
  b.device.engine.start();
  await b.device.engine.pushPending();
  await feed.operations.load({ archived: false }).promise;
  const socket = b.device.sockets.at(-1)!;
  if (trace) {
    const received = socket.received;
    const push = received.push.bind(received);
    received.push = (...frames: unknown[]) => {
      for (const f of frames) trace.mark(`B's socket receives ${(f as { type?: string }).type ?? "a reply"}`);
      return push(...frames);
    };
    feed.subscribe("state", () => void trace.mark("the feed's state is set"));
  }
  const roads: TraceMark[][] = [];
  const floorLines: TraceMark[][] = [];

  // The same three pieces alone: B holds the frame, then pulls the one page and nothing more;
  // then takes that version in before the next edit. Timed before and after each whole road.
  const floorOnce = async (label: string): Promise<number> => {
    await changeNote(a.device, shared, appendText(label));
    trace?.begin(performance.now());
    const since = (await b.device.deps.accountRepo.get())!.last_synced_clock ?? 0;
    socket.hold = true;
    const frame = nextSyncFrame(socket);
    let start = performance.now();
    await a.sync.pushLocalChanges(a.ctx);
    const pushed = performance.now();
    const pushAndFrame = Math.max(pushed, await frame) - start;
    socket.hold = false;
    start = performance.now();
    await b.device.api.pull({ since });
    const took = pushAndFrame + (performance.now() - start);
    if (trace) floorLines.push([...trace.marks()]);
    await b.device.engine.pushPending();
    await registry.settled();
    return took;
  };

  const shown: number[] = [];
  const before: number[] = [];
  const after: number[] = [];
  const loadFirst = loadNow();
  for (let rep = 0; rep < REPS; rep++) {
    before.push(await floorOnce(`before ${rep}`));
    // A's edit shown on B, the whole road.
    await changeNote(a.device, shared, appendText(`edit ${rep}`));
    const seen = shownIn(feed, shared, `edit ${rep}`);
    const start = performance.now();
    trace?.begin(start);
    await a.sync.pushLocalChanges(a.ctx);
    trace?.mark("A's push returns");
    shown.push((await seen) - start);
    await registry.settled();
    if (trace) roads.push([...trace.marks()]);
    after.push(await floorOnce(`after ${rep}`));
  }
  // Each edit against the mean of the floor timed just before it and just after it: the edit
  // lies between the two in time, and so does their mean.
  const floors = before.map((x, i) => (x + after[i]!) / 2);
  const [took, floor] = [median(shown), median(floors)];
  console.log(
    `${what}: an edit on A shown in B's feed in ${took.toFixed(1)} ms, A's push with the frame and B's ` +
      `one-page pull alone ${floor.toFixed(1)} ms (the median of each edit's mean of its floor before and ` +
      `after it; medians ${median(before).toFixed(1)} ms before, ${median(after).toFixed(1)} ms after), ` +
      `ratio ${(took / floor).toFixed(2)}x (medians of ${REPS}); load ${loadFirst.toFixed(1)} at the first edit, ` +
      `then ${loadAndServer()}`,
  );
  if (trace) {
    const at = (xs: number[], x: number) => xs.indexOf(x);
    const road = roads[at(shown, took)]!;
    // Of the median edit's two floors, the timeline of the one closer to the median.
    const rep = at(floors, floor);
    const pieces =
      floorLines[2 * rep + (Math.abs(after[rep]! - floor) <= Math.abs(before[rep]! - floor) ? 1 : 0)]!;
    console.log(
      `${what}, the median edit's road (ms from A's push, + the gap before):\n${formatTrace(road)}`,
    );
    console.log(`${what}, the median floor:\n${formatTrace(pieces)}`);
  }
}

it("an edit on A shown on B, B holding a few notes", { timeout: 600_000 }, () =>
  measure("few notes on B", 0),
);

it("an edit on A shown on B, 10^4 notes in B's database", { timeout: 600_000 }, () =>
  measure("10^4 notes on B", 10_000),
);
