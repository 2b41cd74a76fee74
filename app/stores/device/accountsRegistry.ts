// The accounts this device has used and the one to open at start-up, as "registry.json" holds
// them. The updates are pure: each returns a new registry and leaves its input as it was.

export interface RegistryAccount {
  user_id: string;
  /** "" for a local notebook. */
  email: string;
  /** "qira_<user_id>.db" */
  db_filename: string;
  /** True from login until logout. */
  logged_in: boolean;
}

export interface AccountsRegistry {
  /** The account to open at start-up, or null. */
  active: string | null;
  /** In the order the accounts were first recorded. */
  accounts: readonly RegistryAccount[];
}

export const emptyAccountsRegistry: AccountsRegistry = Object.freeze({
  active: null,
  accounts: Object.freeze([]),
});

/** Replaces the entry of the same user where it stands, else appends it. */
export function upsertRegistryAccount(registry: AccountsRegistry, entry: RegistryAccount): AccountsRegistry {
  const at = registry.accounts.findIndex((a) => a.user_id === entry.user_id);
  const accounts =
    at < 0 ? [...registry.accounts, entry] : registry.accounts.map((a, i) => (i === at ? entry : a));
  return { active: registry.active, accounts };
}

export function setRegistryActive(registry: AccountsRegistry, userId: string | null): AccountsRegistry {
  return { active: userId, accounts: registry.accounts };
}

function activeUnless(registry: AccountsRegistry, userId: string): string | null {
  return registry.active === userId ? null : registry.active;
}

/** That account is logged out; it stops being the active one if it was. */
export function markRegistryLoggedOut(registry: AccountsRegistry, userId: string): AccountsRegistry {
  return {
    active: activeUnless(registry, userId),
    accounts: registry.accounts.map((a) => (a.user_id === userId ? { ...a, logged_in: false } : a)),
  };
}

/** Drops that account; it stops being the active one if it was. */
export function removeRegistryAccount(registry: AccountsRegistry, userId: string): AccountsRegistry {
  return {
    active: activeUnless(registry, userId),
    accounts: registry.accounts.filter((a) => a.user_id !== userId),
  };
}

/** The database file of an account. */
export function accountDbFilename(userId: string): string {
  return `qira_${userId}.db`;
}
