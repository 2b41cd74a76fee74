// @vitest-environment happy-dom
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { useTranslation } from "react-i18next";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { i18n, setUpI18n } from "./i18n";
import { MarkupText } from "./MarkupText";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLElement;

async function mount(node: ReactNode) {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root?.render(node));
}

beforeAll(async () => {
  await setUpI18n("en");
});

afterEach(async () => {
  await act(async () => root?.unmount());
  container.remove();
  await i18n.changeLanguage("en");
});

const bold = <strong style={{ fontWeight: 600 }} />;

/** The container's nodes as ["text", …] and ["strong", …] pairs, so every element shows. */
function nodes(element: Element): [string, string][] {
  return [...element.childNodes].map((n) => [
    n.nodeType === 3 ? "text" : n.nodeName.toLowerCase(),
    n.textContent ?? "",
  ]);
}

describe("MarkupText", () => {
  it("puts each name in its bold element as literal text, whatever it holds", async () => {
    await mount(
      <MarkupText
        i18nKey="members.removeConfirm"
        values={{ name: "<b>x</b>", project: "a & b" }}
        components={{ b: bold }}
      />,
    );
    expect(nodes(container)).toEqual([
      ["text", "Remove "],
      ["strong", "<b>x</b>"],
      ["text", " from "],
      ["strong", "a & b"],
      ["text", "? The server will stop delivering new notes to them."],
    ]);
    expect(container.querySelectorAll("strong")).toHaveLength(2);
    expect(container.querySelector("strong b")).toBeNull();
  });

  const names = ['<img src="x" onerror="alert(1)">', "&amp; &lt;b&gt; &#x2F;", "{{project}}", "</b><i>y</i>"];

  it.each(names)("never turns the name %s into markup", async (name) => {
    await mount(
      <MarkupText
        i18nKey="members.transferConfirm"
        values={{ name, project: "P" }}
        components={{ b: bold }}
      />,
    );
    const strongs = [...container.querySelectorAll("strong")].map((s) => s.textContent);
    expect(strongs).toEqual([name, "P"]);
    expect(container.querySelectorAll("img, i, b")).toHaveLength(0);
  });

  it("follows the language", async () => {
    await i18n.changeLanguage("fi");
    await mount(
      <MarkupText i18nKey="projects.deleteConfirm" values={{ project: "Koti" }} components={{ b: bold }} />,
    );
    expect(container.textContent).toBe("Haluatko varmasti poistaa projektin Koti?");
    expect(container.querySelector("strong")?.textContent).toBe("Koti");
  });
});

describe("a mounted text", () => {
  function Label() {
    const { t } = useTranslation();
    return (
      <p>
        {t("notes.tabs.todo")} · {t("notes.count", { count: 2 })}
      </p>
    );
  }

  it("re-renders in the new language when the language changes", async () => {
    await mount(
      <>
        <Label />
        <MarkupText i18nKey="projects.leaveConfirm" values={{ project: "Home" }} components={{ b: bold }} />
      </>,
    );
    expect(container.textContent).toBe("Todo · 2 notesAre you sure you want to leave Home?");
    await act(async () => {
      await i18n.changeLanguage("fi");
    });
    expect(container.textContent).toBe(
      "Tehtävät · 2 muistiinpanoaHaluatko varmasti poistua projektista Home?",
    );
    expect(container.querySelector("strong")?.textContent).toBe("Home");
  });
});
