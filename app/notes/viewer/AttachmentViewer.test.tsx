// @vitest-environment happy-dom
// The viewer as its user meets it: arrows and counter, deleting through the confirmation, keys
// while it is open, and the "Copied" label.
import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, press, uiTestSetup } from "../../ui/uiTestSupport";
import { AttachmentViewer, type ViewerAttachment } from "./AttachmentViewer";

const { render } = uiTestSetup();
afterEach(() => {
  vi.useRealTimers();
});

const images = (n: number): ViewerAttachment[] =>
  Array.from({ length: n }, (_v, i) => ({ id: `a${i}`, url: `blob:image-${i}` }));

async function show(count: number, initialIndex = 0, copyImage = vi.fn(async () => undefined)) {
  const onClose = vi.fn();
  function Host() {
    const [list, setList] = useState(images(count));
    return (
      <AttachmentViewer
        attachments={list}
        initialIndex={initialIndex}
        onClose={onClose}
        onDelete={(id) => setList((l) => l.filter((a) => a.id !== id))}
        copyImage={copyImage}
      />
    );
  }
  await render(<Host />);
  return { onClose, copyImage };
}

const shown = () => document.querySelector("img")?.getAttribute("src") ?? null;
const button = (label: string) => document.querySelector<HTMLElement>(`button[aria-label="${label}"]`);
const confirmButton = () =>
  [...document.querySelectorAll("button")].find(
    (b) => b.textContent === "Delete" && !b.hasAttribute("aria-label"),
  )!;

describe("AttachmentViewer", () => {
  it("shows arrows and the counter only for two or more images, and the arrow keys only then move", async () => {
    await show(1);
    expect(button("Previous")).toBeNull();
    expect(button("Next")).toBeNull();
    expect(document.body.textContent).not.toContain("1 / 1");
    await press("ArrowRight", document.body);
    expect(shown()).toBe("blob:image-0");
  });

  it("wraps around with the buttons and keys, counting from 1", async () => {
    await show(2);
    expect(document.body.textContent).toContain("1 / 2");
    await press("ArrowLeft", document.body);
    expect(shown()).toBe("blob:image-1");
    await click(button("Next")!);
    expect(shown()).toBe("blob:image-0");
  });

  it("after deleting the last of three shows the new last; deleting the only one closes", async () => {
    const { onClose } = await show(3, 2);
    await click(button("Delete attachment")!);
    await click(confirmButton());
    expect(shown()).toBe("blob:image-1");
    expect(document.body.textContent).toContain("2 / 2");
    expect(onClose).not.toHaveBeenCalled();
    await click(button("Delete attachment")!);
    await click(confirmButton());
    await click(button("Delete attachment")!);
    await click(confirmButton());
    expect(onClose).toHaveBeenCalled();
  });

  it("ignores its keys while the confirmation is open; Escape closes only the confirmation", async () => {
    const { onClose } = await show(3);
    await press("Delete", document.body);
    expect(confirmButton()).toBeDefined();
    await press("ArrowRight", document.body);
    await press("+", document.body);
    expect(shown()).toBe("blob:image-0");
    expect(document.querySelector("img")!.style.transform).toContain("scale(1)");
    await press("Escape");
    expect(confirmButton()).toBeUndefined();
    expect(onClose).not.toHaveBeenCalled();
    await press("ArrowRight", document.body);
    expect(shown()).toBe("blob:image-1");
  });

  it("reads Copied for 1.5 s after a copy, restarted by a second copy", async () => {
    const { copyImage } = await show(2);
    vi.useFakeTimers();
    const copy = button("Copy image")!;
    await click(copy);
    expect(copyImage).toHaveBeenCalledWith("blob:image-0");
    expect(copy.textContent).toBe("Copied");
    await act(async () => vi.advanceTimersByTime(1000));
    await click(copy);
    await act(async () => vi.advanceTimersByTime(1000));
    expect(copy.textContent).toBe("Copied");
    await act(async () => vi.advanceTimersByTime(500));
    expect(copy.textContent).toBe("Copy");
  });

  it("logs a failed copy and keeps the label", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await show(
      1,
      0,
      vi.fn(async () => Promise.reject(new Error("denied"))),
    );
    await click(button("Copy image")!);
    expect(button("Copy image")!.textContent).toBe("Copy");
    expect(error.mock.calls.flat().join(" ")).toContain("Failed to copy attachment image: denied");
  });
});
