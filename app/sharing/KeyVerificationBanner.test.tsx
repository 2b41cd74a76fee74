// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import type { RekeyDeferral, RekeyHold } from "../sync/appEvents";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { KeyVerificationBanner } from "./KeyVerificationBanner";

const { render } = uiTestSetup();

const deferral: RekeyDeferral = {
  projectId: "p1",
  signerUserId: "ann",
  signerEmail: "ann@example.com",
  signerFingerprint: "aaaa",
  reason: "unknown",
};
const hold: RekeyHold = { projectId: "p2", unverifiedRecipients: [] };

describe("KeyVerificationBanner", () => {
  it.each<[string, RekeyDeferral[], RekeyHold[], string | null]>([
    ["nothing reported", [], [], null],
    ["one deferral", [deferral], [], "1 project needs key verification"],
    ["a deferral and a hold", [deferral], [hold], "2 projects need key verification"],
  ])("%s", async (_name, deferrals, holds, title) => {
    const onOpen = vi.fn();
    const onDismiss = vi.fn();
    await render(
      <KeyVerificationBanner deferrals={deferrals} holds={holds} onOpen={onOpen} onDismiss={onDismiss} />,
    );
    const banner = document.querySelector('[role="status"]');
    if (title === null) {
      expect(banner).toBeNull();
      return;
    }
    expect(banner!.textContent).toBe(
      `${title}Notes may not sync with these people until you verify them.Verifyx`,
    );
    await click(banner!.querySelector('button[aria-label="Close"]')!);
    expect([onOpen.mock.calls.length, onDismiss.mock.calls.length]).toEqual([0, 1]);
    await click([...banner!.querySelectorAll("button")].find((b) => b.textContent === "Verify")!);
    expect([onOpen.mock.calls.length, onDismiss.mock.calls.length]).toEqual([1, 1]);
  });
});
