import type * as Y from "yjs";

type Parent = Y.XmlFragment | Y.XmlElement;
type Child = Y.XmlElement | Y.XmlText;

/**
 * Returns an `append` that adds children at the end of their parent. Inserting at an index
 * walks the parent's children from the start, which made building a long note quadratic; this
 * remembers each parent's last child and inserts after it.
 */
export function createAppender(): <T extends Child>(parent: Parent, child: T) => T {
  const last = new WeakMap<Parent, Child>();
  return (parent, child) => {
    const after = last.get(parent) ?? null;
    if (after === null && parent.length > 0) parent.insert(parent.length, [child]);
    else parent.insertAfter(after, [child]);
    last.set(parent, child);
    return child;
  };
}
