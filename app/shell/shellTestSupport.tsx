// Test support: a piece of the window's frame mounted over the stores a test gives (the rest
// absent). Not part of the product.
import type { ReactNode } from "react";
import type { Root } from "react-dom/client";
import { type ShellStores, ShellStoresContext } from "./shellStores";

export function inShell(
  render: (node: ReactNode) => Promise<Root>,
  stores: Partial<ShellStores>,
  node: ReactNode,
): Promise<Root> {
  return render(
    <ShellStoresContext.Provider value={stores as ShellStores}>{node}</ShellStoresContext.Provider>,
  );
}
