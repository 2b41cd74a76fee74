// How the sharing views reach the open account's repository: the host of the views provides the
// session's accessor (null while no account is open).
import { createContext } from "react";
import type { AccountRepository } from "../db/accountRepository";

export const AccountRepoContext = createContext<() => AccountRepository | null>(() => null);
