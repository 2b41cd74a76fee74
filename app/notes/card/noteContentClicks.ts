// What a click or Enter inside a rendered note hits: a tag chip (with its tag) or a link (with
// its absolute URL). Anything else is left alone.

export type NoteContentTarget = { kind: "tag"; tag: string } | { kind: "link"; url: string };

export function noteContentTarget(target: EventTarget | null, container: Element): NoteContentTarget | null {
  if (!(target instanceof Element) || !container.contains(target)) return null;
  const chip = target.closest('mention[indicator="#"][tag]');
  if (chip && container.contains(chip)) return { kind: "tag", tag: chip.getAttribute("tag")! };
  const link = target.closest("a[href]");
  if (link && container.contains(link) && link instanceof HTMLAnchorElement)
    return { kind: "link", url: link.href };
  return null;
}
