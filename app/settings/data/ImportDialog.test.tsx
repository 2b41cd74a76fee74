// @vitest-environment happy-dom
// The import dialog: choosing projects, the order handed to the import, and when it may close.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import type { ExportPreview } from "../../docs";
import { click, press, uiTestSetup } from "../../ui/uiTestSupport";
import { ImportDialog } from "./ImportDialog";

const { render } = uiTestSetup();

const preview = (count: number): ExportPreview => ({
  version: 2,
  exported_at: "2026-03-07T10:00:00.000Z",
  projects: Array.from({ length: count }, (_, i) => ({
    name: i === 0 ? null : `Project ${i}`,
    color: i === 0 ? null : "#3366ff",
    noteCount: i + 1,
    attachmentCount: i,
  })),
});

const rows = () => [...document.querySelectorAll<HTMLElement>('[role="checkbox"]')];
const button = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === label);
const importButton = () => document.querySelector<HTMLButtonElement>('button[data-variant="active"]');

describe("ImportDialog", () => {
  it("one project: no select-all; unchosen, the import button is disabled", async () => {
    await render(<ImportDialog manifest={preview(1)} onImport={vi.fn()} onClose={vi.fn()} />);
    expect(button("Deselect all")).toBeUndefined();
    expect(rows()[0]!.textContent).toBe("✓Personal Notes1 note");
    await click(rows()[0]!);
    expect(importButton()!.textContent).toBe("Import (0)");
    expect(importButton()!.disabled).toBe(true);
  });

  it("hands the indices in the order chosen, then closes", async () => {
    const onImport = vi.fn(async () => {});
    const onClose = vi.fn();
    await render(<ImportDialog manifest={preview(3)} onImport={onImport} onClose={onClose} />);
    expect(rows()[2]!.textContent).toBe("✓Project 23 notes, 2 attachments");
    await click(button("Deselect all")!);
    expect(importButton()!.disabled).toBe(true);
    await click(button("Select all")!);
    await click(rows()[0]!);
    await click(rows()[0]!);
    expect(importButton()!.textContent).toBe("Import (3)");
    await click(importButton()!);
    expect(onImport).toHaveBeenCalledWith([1, 2, 0]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("does not close while importing; a failure leaves it open and usable", async () => {
    let fail!: (err: Error) => void;
    const onImport = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    const onClose = vi.fn();
    vi.spyOn(console, "error").mockImplementation(() => {});
    await render(<ImportDialog manifest={preview(2)} onImport={onImport} onClose={onClose} />);
    await click(importButton()!);
    expect(importButton()!.disabled).toBe(true);
    expect(button("Cancel")!.disabled).toBe(true);
    await press("Escape");
    await click(rows()[1]!);
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => fail(new Error("disk full")));
    expect(importButton()!.textContent).toBe("Import (2)");
    expect(console.error).toHaveBeenCalledWith("Import failed: disk full");
    await press("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
