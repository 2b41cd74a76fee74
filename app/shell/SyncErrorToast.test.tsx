// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { SyncErrorToast } from "./SyncErrorToast";

const { render } = uiTestSetup();
afterEach(() => void vi.useRealTimers());

describe("the sync error toast", () => {
  it("closes by itself 10 s after a message is shown; a new message gets its full time", async () => {
    let closed = 0;
    const onClose = () => void closed++;
    const root = await render(null);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await act(() => root.render(<SyncErrorToast message="Sync failed" onClose={onClose} />));
    await act(() => void vi.advanceTimersByTime(6000));
    await act(() => root.render(<SyncErrorToast message="Upload failed" onClose={() => void closed++} />));
    await act(() => void vi.advanceTimersByTime(9999));
    expect(closed).toBe(0);
    await act(() => void vi.advanceTimersByTime(1));
    expect(closed).toBe(1);
    vi.useRealTimers();
    await click(document.body.querySelector("button")!);
    expect(closed).toBe(2);
  });
});
