// Pasted images in a real engine: the fixture page's composer in Debian's chromium measures what
// decodes and still attaches what does not.
import { expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

it("measures a pasted 3 x 2 PNG and attaches undecodable bytes without a size", async () => {
  const page = await openFixture(browser(), { fixture: "composer-empty" });
  await page.waitForSelector(".compose-editor .ProseMirror");
  await page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 3;
    canvas.height = 2;
    canvas.getContext("2d")!.fillRect(0, 0, 3, 2);
    const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    const data = new DataTransfer();
    data.items.add(new File([png!], "tiny.png", { type: "image/png" }));
    data.items.add(new File([Uint8Array.of(1, 2, 3, 4)], "broken.png", { type: "image/png" }));
    document
      .querySelector(".compose-editor .ProseMirror")!
      .dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => window.__composer!.ui.get("composeAttachments").length === 2);
  const attached = await page.evaluate(() =>
    window.__composer!.ui.get("composeAttachments").map((a) => [a.name, a.mimeType, a.width, a.height]),
  );
  expect(attached).toEqual([
    ["tiny.png", "image/png", 3, 2],
    ["broken.png", "image/png", undefined, undefined],
  ]);
  expect(
    await page
      .locator(".ui-image-tile img")
      .evaluateAll((images) => images.map((i) => i.getAttribute("alt"))),
  ).toEqual(["tiny.png", "broken.png"]);
  expect(await page.locator(".compose-editor .ProseMirror").textContent()).toBe("");
  await page.close();
});
