// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { logger } from "./logger";
import { installLinkClickListener } from "./link-clicks";

interface Click {
  href?: string;
  target?: string;
  init?: MouseEventInit;
  handledBefore?: boolean;
}

function clickLink({ href, target, init, handledBefore }: Click) {
  const a = document.createElement("a");
  if (href !== undefined) a.setAttribute("href", href);
  if (target) a.target = target;
  const inner = document.createElement("span");
  a.append(inner);
  document.body.append(a);
  if (handledBefore) a.addEventListener("click", (e) => e.preventDefault());
  const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
  inner.dispatchEvent(event);
  a.remove();
  return event;
}

describe("link click listener", () => {
  let remove: (() => void) | undefined;
  afterEach(() => {
    remove?.();
    vi.restoreAllMocks();
  });

  it.each<[string, Click, string | undefined]>([
    ["a _blank https link", { href: "https://example.com/a", target: "_blank" }, "https://example.com/a"],
    ["a _blank http link", { href: "http://example.com", target: "_blank" }, "http://example.com/"],
    [
      "Ctrl on a plain link",
      { href: "https://example.com/", init: { ctrlKey: true } },
      "https://example.com/",
    ],
    [
      "Shift on a plain link",
      { href: "https://example.com/", init: { shiftKey: true } },
      "https://example.com/",
    ],
    ["a mailto link", { href: "mailto:a@example.com", target: "_blank" }, "mailto:a@example.com"],
    ["a tel link", { href: "tel:+358401234567", target: "_blank" }, "tel:+358401234567"],
    ["a plain click on a plain link", { href: "https://example.com/" }, undefined],
    ["Meta held", { href: "https://example.com/", target: "_blank", init: { metaKey: true } }, undefined],
    ["Alt held", { href: "https://example.com/", target: "_blank", init: { altKey: true } }, undefined],
    ["the middle button", { href: "https://example.com/", target: "_blank", init: { button: 1 } }, undefined],
    ["an anchor without href", { target: "_blank" }, undefined],
    ["a file link", { href: "file:///etc/passwd", target: "_blank" }, undefined],
    ["a javascript link", { href: "javascript:void 0", target: "_blank" }, undefined],
    [
      "a click the page handled",
      { href: "https://example.com/", target: "_blank", handledBefore: true },
      undefined,
    ],
  ])("%s", async (_name, click, expected) => {
    const open = vi.fn(async () => null);
    remove = installLinkClickListener(window, open);
    const event = clickLink(click);
    if (expected === undefined) {
      expect(open).not.toHaveBeenCalled();
      expect(event.defaultPrevented).toBe(click.handledBefore === true);
    } else {
      expect(open).toHaveBeenCalledWith(expected);
      expect(event.defaultPrevented).toBe(true);
    }
  });

  it("logs a refused URL instead of leaving a rejection", async () => {
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    const open = vi.fn(async () => {
      throw new Error("url not allowed by the scope: mailto:a@example.com");
    });
    remove = installLinkClickListener(window, open);
    clickLink({ href: "mailto:a@example.com", target: "_blank" });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(1));
    expect(warn.mock.calls[0]?.[0]).toBe(
      "opener.openClickedLink: mailto:a@example.com: url not allowed by the scope: mailto:a@example.com",
    );
  });
});
