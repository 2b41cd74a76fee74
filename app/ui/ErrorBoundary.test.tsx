// @vitest-environment happy-dom
import { act, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { logger } from "../host/logger";
import { ErrorBoundary } from "./ErrorBoundary";
import { uiTestSetup } from "./uiTestSupport";

const { render } = uiTestSetup();

let failing = true;
function Note(): ReactNode {
  if (failing) throw new Error("bad note");
  return <span>note body</span>;
}

describe("ErrorBoundary", () => {
  it("shows the red fallback in place of a failed child, logs once, and never resets by itself", async () => {
    const errors = vi.spyOn(logger, "error").mockImplementation(() => undefined);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    failing = true;
    function Feed({ generation }: { generation: number; tick: number }) {
      return (
        <div>
          <span>sibling</span>
          <ErrorBoundary key={generation}>
            <Note />
          </ErrorBoundary>
        </div>
      );
    }
    const root = await render(<Feed generation={0} tick={0} />);
    const fallback = document.querySelector<HTMLElement>(".ui-error-fallback")!;
    expect(fallback.textContent).toBe("Something went wrong rendering this content.");
    expect(document.body.textContent).toContain("sibling");
    expect(errors.mock.calls).toEqual([["ErrorBoundary caught: bad note"]]);

    failing = false;
    await act(async () => root.render(<Feed generation={0} tick={1} />));
    expect(document.querySelector(".ui-error-fallback")).not.toBeNull();
    await act(async () => root.render(<Feed generation={1} tick={1} />));
    expect(document.body.textContent).toBe("siblingnote body");
    expect(errors).toHaveBeenCalledTimes(1);
    vi.restoreAllMocks();
  });

  it("shows the given fallback instead", async () => {
    vi.spyOn(logger, "error").mockImplementation(() => undefined);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    failing = true;
    await render(
      <ErrorBoundary fallback={<em>gone</em>}>
        <Note />
      </ErrorBoundary>,
    );
    expect(document.body.innerHTML).toContain("<em>gone</em>");
    vi.restoreAllMocks();
  });
});
