import * as Y from "yjs";
import { readMention } from "./mention";

/**
 * The tags of a note in the order they first occur. Tags are kept as stored (their producers
 * write them in lower case); "Work" and "work" are two entries.
 */
export function collectTags(node: Y.XmlFragment | Y.XmlElement): Set<string> {
  const tags = new Set<string>();
  const walk = (parent: Y.XmlFragment | Y.XmlElement): void => {
    for (const child of parent.toArray()) {
      if (!(child instanceof Y.XmlElement)) continue;
      if (child.nodeName === "mention") tags.add(readMention(child).tag);
      else walk(child);
    }
  };
  if (node instanceof Y.XmlElement && node.nodeName === "mention") tags.add(readMention(node).tag);
  else walk(node);
  return tags;
}
