// Cost of the wire codec on the biggest bodies the client exchanges: a push of 100 notes, a pull
// page of 100 entries (4 KiB envelopes each) and a 5 MiB byte string (an attachment-sized value).
//   npx vitest bench --run --config bench/vitest.config.ts bench/api-wire.bench.ts
import { randomUUID } from "node:crypto";
import { bench, describe } from "vitest";
import { decodeWire, encodeWire } from "../app/api/wire";

const blob = (n: number) => new Uint8Array(n).map((_, i) => (i * 31) & 0xff);
const owner = randomUUID();
const pushBody = {
  updates: Array.from({ length: 100 }, () => ({
    note_id: randomUUID(),
    encrypted_blob: blob(4096),
    owner_user_id: owner,
    project_id: undefined,
    type: undefined,
    created_at: 1734300000123,
    last_seen_clock: 123456,
  })),
};
const pullPage = {
  entries: Array.from({ length: 100 }, (_, i) => ({
    type: "crdt_update",
    note_id: randomUUID(),
    project_id: randomUUID(),
    encrypted_blob: blob(4096),
    server_clock: 5_000_000_000 + i,
    owner_user_id: owner,
    created_at: 1734300000123,
  })),
  server_clock: 5_000_000_100,
  has_more: false,
};
const pullBytes = encodeWire(pullPage);
const big = { encrypted_blob: blob(5 * 1024 * 1024) };
const bigBytes = encodeWire(big);

describe("wire codec", () => {
  bench("encodeWire push of 100 notes (~410 KiB)", () => {
    encodeWire(pushBody);
  });
  bench("decodeWire pull page of 100 entries (~410 KiB)", () => {
    decodeWire(pullBytes);
  });
  bench("encodeWire 5 MiB byte string", () => {
    encodeWire(big);
  });
  bench("decodeWire 5 MiB byte string", () => {
    decodeWire(bigBytes);
  });
});
