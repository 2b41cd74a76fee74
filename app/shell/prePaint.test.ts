// The start-up script of index.html, run as the web view runs it, over a stand-in of the few page
// objects it reads: the user agent, local storage and the colour-scheme query.
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const html = readFileSync(path.join(import.meta.dirname, "index.html"), "utf8");
// The first script without a source: the one the build hashes for the page's policy.
const source = /<script>([\s\S]*?)<\/script>/.exec(html)![1]!;

interface Painted {
  classes: string[];
  background: string;
}

function prePaint(agent: string, stored: string | null | Error, systemDark: boolean): Painted {
  const classes: string[] = [];
  const root = { classList: { add: (c: string) => classes.push(c) }, style: { backgroundColor: "" } };
  const localStorage = {
    getItem: () => {
      if (stored instanceof Error) throw stored;
      return stored;
    },
  };
  const window = {
    matchMedia: (q: string) => ({ matches: systemDark && q === "(prefers-color-scheme: dark)" }),
  };
  new Function("document", "navigator", "localStorage", "window", source)(
    { documentElement: root },
    { userAgent: agent },
    localStorage,
    window,
  );
  return { classes, background: root.style.backgroundColor };
}

const linux = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const mac = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko)";

describe("the start-up script", () => {
  it("is the page's first inline script and runs before the bundle", () => {
    expect(html.indexOf(source)).toBeLessThan(html.indexOf('type="module"'));
  });

  it.each([
    ["Linux", linux, ["custom-scrollbars"]],
    ["Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", ["custom-scrollbars"]],
    ["Mac", mac, []],
  ])("custom scrollbars on %s", (_name, agent, classes) => {
    expect(prePaint(agent, "light", false).classes).toEqual(classes);
  });

  it.each([
    ["light", false, "#f4f3f1"],
    ["light", true, "#f4f3f1"],
    ["dark", false, "#1e1e1e"],
    ["dark", true, "#1e1e1e"],
    ["blue", false, "#f4f3f1"],
    ["blue", true, "#1e1e1e"],
    [null, false, "#f4f3f1"],
    [null, true, "#1e1e1e"],
  ] as const)("stored %s with a dark system %s paints %s", (stored, systemDark, background) => {
    expect(prePaint(linux, stored, systemDark).background).toBe(background);
  });

  it("a storage that throws leaves the defaults and throws nothing", () => {
    expect(prePaint(linux, new Error("refused"), true)).toEqual({
      classes: ["custom-scrollbars"],
      background: "",
    });
  });
});
