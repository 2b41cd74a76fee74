// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
import { setUpI18n } from "./i18n";
import { click, press, uiTestSetup } from "./uiTestSupport";

const { render } = uiTestSetup();

async function show(props: Partial<ConfirmDialogProps> = {}) {
  const onClose = vi.fn();
  const onConfirm = vi.fn();
  const root = await render(
    <ConfirmDialog
      title="Delete note?"
      message="It goes from every device."
      confirmLabel="Delete"
      onConfirm={onConfirm}
      onClose={onClose}
      {...props}
    />,
  );
  const panel = document.querySelector<HTMLElement>('[role="dialog"]')!;
  const buttons = [...panel.querySelectorAll("button")];
  return { onClose, onConfirm, panel, buttons, root };
}

describe("ConfirmDialog", () => {
  it("is drawn into the body with the default Cancel label, following a language switch", async () => {
    const { panel, buttons } = await show();
    expect(panel.closest("body > div")).not.toBeNull();
    expect(buttons.map((b) => b.textContent)).toEqual(["Cancel", "Delete"]);
    await act(() => setUpI18n("fi"));
    expect(buttons[0]!.textContent).toBe("Peruuta");
  });

  it("shows the warning as a third line only when given", async () => {
    const { panel, root } = await show();
    expect(panel.textContent).toBe("Delete note?It goes from every device.CancelDelete");
    await act(async () => root.unmount());
    const shown = await show({ warning: "This cannot be undone.", cancelLabel: "Keep" });
    expect(shown.panel.textContent).toContain("It goes from every device.This cannot be undone.");
    expect(shown.buttons[0]!.textContent).toBe("Keep");
  });

  it("calls onClose once for Escape, for Cancel and for the backdrop; a press in the panel keeps it", async () => {
    const { onClose, onConfirm, panel, buttons } = await show();
    await press("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
    await click(panel);
    await click(panel.querySelector("div")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    await click(panel.parentElement!); // the dim backdrop
    expect(onClose).toHaveBeenCalledTimes(2);
    await click(buttons[0]!);
    expect(onClose).toHaveBeenCalledTimes(3);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("confirms only by its button, does not close itself, and ignores Enter", async () => {
    const { onClose, onConfirm, buttons } = await show();
    expect(document.activeElement?.getAttribute("role")).toBe("dialog");
    await press("Enter");
    expect(onConfirm).not.toHaveBeenCalled();
    await click(buttons[1]!);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
  });
});
