// The harness client against the real host: replies of every size sent at once come back whole and
// each to its own request, however the reads cut the stream between and inside frames, and a
// reply's bytes stay as they came while later replies are read.
import { expect, it } from "vitest";

import { harnessForFile } from "../../harness";

const harness = harnessForFile();

it("answers replies of mixed sizes sent at once, each whole and its own", async () => {
  const host = harness.current;
  // From a few bytes to more than one read, in an order that puts every kind of frame next to
  // every other.
  const sizes = Array.from({ length: 1200 }, (_, i) =>
    i % 150 === 7 ? 300_000 + i : i % 11 === 3 ? 20_000 + i : i % 13,
  );
  const bodyOf = (i: number, n: number) => Buffer.alloc(n, i & 0xff);
  const answers = await Promise.all(
    sizes.map((n, i) =>
      i % 2 === 0
        ? host.invoke("plugin:echo|echo", { i, text: "x".repeat(n) })
        : host.invoke<Uint8Array>("plugin:echo|echo_body", new Uint8Array(bodyOf(i, n))),
    ),
  );
  // Checked only once all are in: a reply that still pointed into the read buffer would show a
  // later read's bytes by now.
  const wrong = answers.filter((answer, i) =>
    i % 2 === 0
      ? JSON.stringify(answer) !== JSON.stringify({ i, text: "x".repeat(sizes[i]!) })
      : !(answer instanceof Uint8Array) || !Buffer.from(answer).equals(bodyOf(i, sizes[i]!)),
  );
  expect(wrong).toEqual([]);
});
