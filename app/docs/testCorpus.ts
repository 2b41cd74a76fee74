// Rich note documents for the round-trip tests.
import { el, p, tag, txt, type Tree } from "./testSupport";

// Every shape the editor makes, with every mark and meta value kind.
export const corpus: { name: string; content: Tree[]; meta?: Record<string, unknown> }[] = [
  { name: "empty", content: [] },
  {
    name: "rich",
    content: [
      el("heading", { level: "1" }, txt("Title ", ["bold", { bold: true }])),
      p(
        txt(
          "plain ",
          [
            "all",
            {
              bold: true,
              italic: true,
              code: true,
              strike: true,
              underline: true,
              link: { href: "https://e.com" },
            },
          ],
          " end",
        ),
      ),
      p(txt("a"), el("hardBreak"), txt(["b", { italic: true }]), tag("Work", "work"), txt(" c")),
      el(
        "bulletList",
        {},
        el(
          "listItem",
          {},
          p("one"),
          el("orderedList", {}, el("listItem", {}, p(txt(["deep", { strike: true }])))),
        ),
        el("listItem", {}, p()),
      ),
      el("blockquote", {}, p("quoted"), el("blockquote", {}, p(txt(["inner", { underline: true }])))),
      el("codeBlock", {}, txt("line 1\n  line 2")),
      el("horizontalRule"),
      el("heading", { level: "6" }, txt(["h6", { code: true }])),
      p(),
    ],
    meta: {
      is_task: true,
      is_done: true,
      archived: true,
      timestamp: 1700000000000,
      reminder_at: 1,
      import_id: "x",
      m: "0.5.0",
      n: null,
    },
  },
];
