// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { familyList } from "./fonts";
import { measureFamilyList, rememberedFamilyList } from "./rememberedFamilies";

const families = ["Segoe UI", "Roboto", "sans-serif"];
const whole = familyList(families);
const key = "qira:font-families";

beforeEach(() => localStorage.clear());

describe("the family list the last start measured", () => {
  it.each([
    { what: "nothing kept", kept: null, takes: undefined },
    {
      what: "a list of other families",
      kept: { families: "Inter, sans-serif", present: "sans-serif" },
      takes: undefined,
    },
    {
      what: "a part that is not the list's end",
      kept: { families: whole, present: "Roboto" },
      takes: undefined,
    },
    { what: "an empty part", kept: { families: whole, present: "" }, takes: undefined },
    { what: "what cannot be read", kept: "{families", takes: undefined },
    {
      what: "the list's end",
      kept: { families: whole, present: "Roboto, sans-serif" },
      takes: "Roboto, sans-serif",
    },
  ])("with $what kept takes $takes", ({ kept, takes }) => {
    if (kept !== null) localStorage.setItem(key, typeof kept === "string" ? kept : JSON.stringify(kept));
    expect(rememberedFamilyList(families)).toBe(takes);
  });

  it("is what the measuring found, for the next start", () => {
    // Without a canvas the measuring keeps the whole list.
    expect(measureFamilyList(families)).toBe(whole);
    expect(rememberedFamilyList(families)).toBe(whole);
    expect(rememberedFamilyList(["Roboto", "sans-serif"])).toBeUndefined();
  });
});
