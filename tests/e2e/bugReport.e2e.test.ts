// The bug report in the real host against the fake server: text and a screenshot pasted with
// Ctrl+V into the description, a large screenshot added through the file dialog, the review of
// what goes out, the report as the server receives it, and the server's hourly limit.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";

import { ApiClient } from "../../app/api/client";
import { hasSecretService } from "../unit/desktop/session-bus";
import { repoRoot, waitFor } from "./app";
import { ownClipboard, pressPaste } from "./clipboard";
import { devicesForFile, fakeServerForFile } from "./devices";
import { registerFakeAccount } from "./fakeAccount";
import type { Instance } from "./instance";
import { untilInPage } from "./pageCondition";
import { element, pressButton, pressText } from "./pageInput";
import { pngChunk, pngSignature } from "./pictures";
import { logInThroughScreen } from "./signInSteps";
import { capture } from "./screenCapture";

const maxScreenshotBytes = 2_097_152;
// Chunks that carry what a picture's maker or camera wrote, not the picture.
const metadataChunks = ["tEXt", "zTXt", "iTXt", "tIME", "eXIf"];

/** The segment markers of a JPEG up to its scan (SOS), each as "ffe1" and so on. */
function jpegSegments(bytes: Uint8Array): string[] {
  const markers: string[] = [];
  for (let at = 2; at + 4 <= bytes.length && bytes[at] === 0xff;) {
    const marker = bytes[at + 1]!;
    markers.push(`ff${marker.toString(16).padStart(2, "0")}`);
    if (marker === 0xda) break;
    at += 2 + ((bytes[at + 2]! << 8) | bytes[at + 3]!);
  }
  return markers;
}

/** What keeps a screenshot from being clean: its metadata chunks or segments; none when clean. */
function metadataIn(shot: Uint8Array, file: string): string[] {
  writeFileSync(file, shot);
  if (shot[0] === 0x89) {
    const out = execFileSync("pngcheck", ["-v", file], { encoding: "utf8" });
    expect(out).toMatch(/No errors detected/);
    return metadataChunks.filter((chunk) => out.includes(`chunk ${chunk}`));
  }
  const segments = jpegSegments(shot);
  expect(segments.at(-1)).toBe("ffda");
  // APP1 (EXIF, XMP), APP13 (IPTC) and comments.
  return segments.filter((m) => m === "ffe1" || m === "ffed" || m === "fffe");
}

/**
 * A width x height RGB picture of a gradient with some noise (so it does not shrink to nothing),
 * carrying a comment and a time stamp: several megabytes, and metadata to strip.
 */
function largePng(width: number, height: number): Buffer {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 3));
  let seed = 12345;
  for (let y = 0, at = 0; y < height; y++) {
    rows[at++] = 0;
    for (let x = 0; x < width; x++) {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      rows[at++] = (x * 255) / width;
      rows[at++] = (y * 255) / height;
      rows[at++] = 128 + (seed & 3);
    }
  }
  return Buffer.concat([
    pngSignature,
    pngChunk("IHDR", ihdr),
    pngChunk("tEXt", Buffer.from("Comment\0taken at home", "latin1")),
    pngChunk("tIME", Buffer.from([0x07, 0xea, 3, 7, 12, 0, 0])),
    pngChunk("IDAT", deflateSync(rows)),
    pngChunk("IEND", new Uint8Array(0)),
  ]);
}

async function openBugReport(device: Instance, description: string) {
  await pressButton(device, "Report a bug");
  const field = await element(device, "//textarea[@placeholder='What went wrong?']", "the description");
  await field.sendKeys(description);
}

describe.skipIf(!hasSecretService())("the bug report in the real host", () => {
  const devices = devicesForFile();
  const fake = fakeServerForFile(devices);

  // A limit of its own that only catches a hang: shrinking the large picture in a software-drawn
  // display takes minutes on a loaded machine.
  it("sends a pasted and a 6000 x 4000 screenshot shrunk and clean; the sixth report within an hour is refused", async () => {
    const server = fake.current;
    const account = await registerFakeAccount(server, "reporter");
    const device = await devices.start({ name: "reporter" });
    await logInThroughScreen(device, account.email, "pw-reporter");
    await pressText(device, "Settings");

    const picture = path.join(device.profile.root, "big.png");
    writeFileSync(picture, largePng(6000, 4000));
    const typed = `The feed froze ${account.user_id}`;
    await openBugReport(device, typed);
    // Pasted into the description: text goes in as text, a screenshot becomes one.
    const description = `${typed} while scrolling`;
    const words = await ownClipboard([{ type: "text/plain", bytes: " while scrolling" }]);
    await pressPaste(device);
    await untilInPage(
      device,
      "the pasted text",
      `return document.querySelector("textarea").value;`,
      (value: string) => value === description,
    );
    await words.end();
    const tiles = `return document.querySelectorAll(".ui-image-tile img").length;`;
    const copied = readFileSync(path.join(repoRoot, "docs/screens/notes.png"));
    const shot = await ownClipboard([{ type: "image/png", bytes: copied }]);
    await pressPaste(device);
    await untilInPage(device, "the pasted screenshot", tiles, (n: number) => n === 1);
    await shot.end();

    writeFileSync(device.dialogQueue, `${JSON.stringify([picture])}\n`);
    await pressButton(device, "Add screenshot");
    // Decoding and shrinking 24 megapixels takes a while on a loaded machine.
    await waitFor(
      "the picked screenshot's thumbnail",
      async () => ((await device.inPage<number>(tiles)) === 2 ? true : undefined),
      300_000,
    );
    await capture(device, "bug-report");

    await pressButton(device, "Review");
    await device.waitForText("This is everything that will be sent to Pemra support.");
    await capture(device, "bug-report-review");
    const platform = await device.inPage<string>(
      `const label = [...document.querySelectorAll('[role="dialog"] *')].find((e) => e.textContent === "Platform");
       return label?.nextElementSibling?.textContent ?? "";`,
    );
    expect(platform).toBe("linux");
    await pressButton(device, "Send");
    await device.waitForText("Thanks! Your report was sent.");

    const sent = server.state.bugReports.filter((r) => r.description === description);
    expect(sent).toHaveLength(1);
    const report = sent[0]!;
    expect(Object.keys(report)).toEqual([
      "description",
      "app_version",
      "platform",
      "os_version",
      "device",
      "log",
      "screenshots",
    ]);
    expect(report.platform).toBe("linux");
    const shots = report.screenshots as Uint8Array[];
    expect(shots).toHaveLength(2);
    for (const [i, shot] of shots.entries()) {
      expect(shot.length).toBeLessThanOrEqual(maxScreenshotBytes);
      expect(metadataIn(shot, path.join(device.profile.root, `sent-${i}`))).toEqual([]);
    }

    // Four more from another client of the account make five within the hour.
    const api = new ApiClient(server.apiOrigin, { appVersion: "1.0.5", platform: "desktop" });
    api.setSessionToken(account.session_token);
    for (let i = 0; i < 4; i++) {
      await api.submitBugReport({
        description: `filler ${i}`,
        app_version: "1.0.5",
        platform: "linux",
        os_version: "test",
        device: "test",
        log: null,
        screenshots: [],
      });
    }
    await openBugReport(device, "One more");
    await pressButton(device, "Review");
    await pressButton(device, "Send");
    await device.waitForText(
      "You've sent several reports in a short time. Please wait a minute and try again.",
    );
    await device.waitForText("This is everything that will be sent to Pemra support.");
    await element(device, "//button[normalize-space()='Send' and not(@disabled)]", "Send, offered again");
    await capture(device, "bug-report-refused");
    await waitFor("the refused report's request", async () =>
      server.requests.some((r) => r.url.includes("bug-reports") && r.status === 429) ? true : undefined,
    );
  }, 480_000);
});
