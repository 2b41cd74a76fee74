// Holds the window's content back until the stores are ready: at start and while a logout tears
// the account down and builds the next one.
import type { ReactNode } from "react";
import { useStoreValue } from "../state/corvel-react";
import { Spinner } from "../ui/Spinner";
import { useShellStores } from "./shellStores";

export function StoreReadyGate({ children }: { children?: ReactNode }) {
  const { appEvents } = useShellStores();
  const ready = useStoreValue(appEvents, "storeReady");
  if (ready) return children;
  return (
    <div className="shell-centred">
      <Spinner size={24} />
    </div>
  );
}
