import { describe, expect, it } from "vitest";
import {
  type AccountsRegistry,
  markRegistryLoggedOut,
  type RegistryAccount,
  removeRegistryAccount,
  setRegistryActive,
  upsertRegistryAccount,
} from "./accountsRegistry";

const entry = (user_id: string, logged_in = true, email = `${user_id}@example.com`): RegistryAccount => ({
  user_id,
  email,
  db_filename: `qira_${user_id}.db`,
  logged_in,
});
const [a, b, c] = [entry("a"), entry("b"), entry("c")];
const start: AccountsRegistry = { active: "b", accounts: [a, b, c] };

describe("registry updates", () => {
  it.each<[string, (r: AccountsRegistry) => AccountsRegistry, AccountsRegistry]>([
    [
      "upsert of a known account replaces it where it stands",
      (r) => upsertRegistryAccount(r, entry("b", false, "new@example.com")),
      { active: "b", accounts: [a, entry("b", false, "new@example.com"), c] },
    ],
    [
      "upsert of a new account appends it",
      (r) => upsertRegistryAccount(r, entry("d")),
      { active: "b", accounts: [a, b, c, entry("d")] },
    ],
    ["set active", (r) => setRegistryActive(r, "c"), { active: "c", accounts: [a, b, c] }],
    [
      "logout of the active account clears active",
      (r) => markRegistryLoggedOut(r, "b"),
      { active: null, accounts: [a, entry("b", false), c] },
    ],
    [
      "logout of another account keeps active",
      (r) => markRegistryLoggedOut(r, "c"),
      { active: "b", accounts: [a, b, entry("c", false)] },
    ],
    [
      "removing the active account clears active",
      (r) => removeRegistryAccount(r, "b"),
      { active: null, accounts: [a, c] },
    ],
    [
      "removing another account keeps active",
      (r) => removeRegistryAccount(r, "a"),
      { active: "b", accounts: [b, c] },
    ],
    [
      "an unknown user changes nothing",
      (r) => removeRegistryAccount(markRegistryLoggedOut(r, "zz"), "zz"),
      start,
    ],
  ])("%s, leaving the input as it was", (_name, update, expected) => {
    const before = structuredClone(start);
    expect(update(start)).toEqual(expected);
    expect(start).toEqual(before);
  });
});
