// The link mark of the note editor: the framework's link with autolink on and opening on click off,
// storing only `href`, `target` and `rel` (the layout other devices read), plus the rule that keeps
// each link's href equal to its text. A click on one of the editor's own links only places the caret:
// it is marked handled, so the page's link listener does not hand it to the system's opener.
import type { Attributes } from "@tiptap/core";
import Link from "@tiptap/extension-link";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { syncLinkHrefToText } from "./linkHref";

const ownLinkClicksKey = new PluginKey("ownLinkClicks");

export function createLinkExtension() {
  return Link.extend({
    addAttributes() {
      const { class: _class, title: _title, ...kept } = this.parent!() as Attributes;
      return kept;
    },
    addProseMirrorPlugins() {
      const ownLinkClicks = new Plugin({
        key: ownLinkClicksKey,
        props: {
          handleDOMEvents: {
            click: (view, event) => {
              const target = event.target instanceof Element ? event.target : null;
              const anchor = target?.closest("a");
              if (anchor && view.dom.contains(anchor)) event.preventDefault();
              return false;
            },
          },
        },
      });
      return [...this.parent!(), syncLinkHrefToText(this.type), ownLinkClicks];
    },
  }).configure({ openOnClick: false, autolink: true });
}
