/** The text marks of a note, in the order the JSON form lists them. */
export const markNames = ["bold", "italic", "code", "strike", "underline", "link"] as const;
export type MarkName = (typeof markNames)[number];
export type SimpleMarkName = Exclude<MarkName, "link">;
export const simpleMarkNames: readonly SimpleMarkName[] = ["bold", "italic", "code", "strike", "underline"];

/** The marks a run carries, as the converters write them. */
export interface RunMarks {
  bold?: true;
  italic?: true;
  code?: true;
  strike?: true;
  underline?: true;
  link?: { href: string };
}

/**
 * Reads the marks of a run's formatting attributes. The editor stores a mark's attribute
 * object (`{}` for the simple marks), the converters store `true`: any truthy value counts.
 * A link without a non-empty text `href` counts as absent; other attributes are ignored. The
 * members are set in the order of `markNames`, which the JSON form keeps.
 */
export function readRunMarks(attributes: Record<string, unknown> | undefined): RunMarks {
  const marks: RunMarks = {};
  if (!attributes) return marks;
  for (const name of simpleMarkNames) if (attributes[name]) marks[name] = true;
  const href = linkHref(attributes.link);
  if (href !== null) marks.link = { href };
  return marks;
}

function linkHref(value: unknown): string | null {
  if (typeof value !== "object" || value === null) return null;
  const href = (value as { href?: unknown }).href;
  return typeof href === "string" && href !== "" ? href : null;
}

/**
 * The formatting attributes for inserting a run into an XML text. Every mark is named, the
 * absent ones as null: an insert that leaves a mark out inherits it from the run before.
 */
export function markAttributes(marks: RunMarks): Record<string, unknown> {
  const attrs: Record<string, unknown> = {};
  for (const name of simpleMarkNames) attrs[name] = marks[name] ? true : null;
  attrs.link = marks.link ? { href: marks.link.href } : null;
  return attrs;
}
