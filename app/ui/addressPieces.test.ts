import { describe, expect, it } from "vitest";
import { addressPieces } from "./addressPieces";

const a = (text: string) => ({ address: true, text });
const p = (text: string) => ({ address: false, text });

describe("addressPieces", () => {
  it.each([
    [
      "We sent a verification code to {{email}}",
      { email: "bea-1@test" },
      [p("We sent a verification code to "), a("bea-1@test")],
    ],
    ["{{email}}'s key has changed.", { email: "bea-1@test" }, [a("bea-1@test's"), p(" key has changed.")]],
    ["Koodi lähti osoitteeseen {{email}}.", { email: "b@t" }, [p("Koodi lähti osoitteeseen "), a("b@t.")]],
    [
      "{{name}} ({{email}}) and {{email}}",
      { name: "Bea", email: "b@t" },
      [p("Bea "), a("(b@t)"), p(" and "), a("b@t")],
    ],
    ["No address, {{name}}", { name: "{{email}}" }, [p("No address, {{email}}")]],
    ["Sent to {{email}}", { email: "{{name}}<b>x</b>", name: "Bea" }, [p("Sent to "), a("{{name}}<b>x</b>")]],
  ])("%j", (template, values, pieces) => {
    expect(addressPieces(template, values)).toEqual(pieces);
  });
});
