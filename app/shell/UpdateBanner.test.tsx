// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { logger } from "../host/logger";
import { createUiStore } from "../stores/page/uiStore";
import { createUpdateFlow } from "../stores/page/updateFlow";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { inShell } from "./shellTestSupport";
import { UpdateBanner } from "./UpdateBanner";

const { render } = uiTestSetup();

describe("the update banner", () => {
  it("shows the offer; a failing install disables the button while it runs, then enables it again", async () => {
    vi.spyOn(logger, "error").mockResolvedValue(undefined);
    const ui = createUiStore();
    let fail: (error: Error) => void = () => undefined;
    const sent: string[] = [];
    // The host's updater offers 1.0.6 and its install fails.
    const updateFlow = createUpdateFlow({
      setUpdateAvailable: (offer) => ui.operations.setUpdateAvailable(offer),
      invoke: async (cmd) => {
        sent.push(cmd);
        if (cmd === "plugin:updater|check") return { rid: 7, version: "1.0.6" };
        return new Promise((_resolve, reject) => (fail = reject));
      },
    });
    await inShell(render, { ui: () => ui, updateFlow }, <UpdateBanner />);
    expect(document.body.textContent).toBe("");
    await act(() => updateFlow.checkForUpdate());
    expect(document.body.textContent).toContain("A new version (1.0.6) of Pemra is available.");

    const button = () => document.body.querySelector("button")!;
    expect(button().textContent).toBe("Update & Restart");
    await click(button());
    expect(button()).toMatchObject({ disabled: true, textContent: "Updating…" });
    await act(async () => fail(new Error("signature mismatch")));
    expect(button()).toMatchObject({ disabled: false, textContent: "Update & Restart" });
    expect(sent).toEqual(["plugin:updater|check", "plugin:updater|download_and_install"]);
    expect(logger.error).toHaveBeenCalledWith("UpdateBanner: install failed: signature mismatch");
  });
});
