// Splits a text template around the e-mail address it names, so the address can be drawn apart:
// kept on one line where it fits, broken anywhere (not first at its hyphens) where it does not.
// What touches the address without a space (a full stop, "'s") stays with it, so no line starts
// with it. The template's tags are not read: the values go in as text.
import { fillPlaceholders } from "../stores/page/translate";
import type { TranslationValues } from "../stores/page/translate";

export interface AddressPiece {
  /** This piece is the address, with what touches it. */
  address: boolean;
  text: string;
}

/** The pieces of `template` filled with `values`; `name` is the placeholder of the address. */
export function addressPieces(template: string, values: TranslationValues, name = "email"): AddressPiece[] {
  const parts = template.split(`{{${name}}}`).map((part) => fillPlaceholders(part, values));
  const address = String(values[name] ?? "");
  const pieces: AddressPiece[] = [];
  let before = parts[0] ?? "";
  for (const after of parts.slice(1)) {
    const lead = /\S*$/.exec(before)![0];
    const tail = /^\S*/.exec(after)![0];
    if (before.length > lead.length)
      pieces.push({ address: false, text: before.slice(0, before.length - lead.length) });
    pieces.push({ address: true, text: lead + address + tail });
    before = after.slice(tail.length);
  }
  if (before !== "") pieces.push({ address: false, text: before });
  return pieces;
}
