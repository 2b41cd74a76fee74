import { createContext, type ReactNode, useContext } from "react";
import type { Db } from "../tarnlet";

const DbContext = createContext<Db<any> | null>(null);

/** Makes one reactive database reachable by every component below it. */
export function DbProvider({ db, children }: { db: Db<any>; children?: ReactNode }): ReactNode {
  return <DbContext.Provider value={db}>{children}</DbContext.Provider>;
}

/** The database of the nearest enclosing `DbProvider`. */
export function useDb<F = any>(): Db<F> {
  const db = useContext(DbContext);
  if (db === null) throw new Error("tarnlet: useDb must be used within a <DbProvider>.");
  return db as Db<F>;
}
