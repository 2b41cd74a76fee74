// The notes store's toast, in the top right corner above the page, until its time runs out (its
// own or the default). Each shown toast has its own timer: a new toast starts afresh.
import { useEffect } from "react";
import { useStoreValue } from "../state/corvel-react";
import { Button } from "../ui/Button";
import { Portal } from "../ui/Portal";
import { Text } from "../ui/Text";
import { useShellStores } from "./shellStores";

export const defaultToastDurationMs = 10000;

const accentStyle = {
  background: "var(--blue7)",
  border: "2px solid var(--blue10)",
  boxShadow: "0 4px 16px rgba(0, 0, 0, 0.35)",
};
const normalStyle = { background: "var(--background)", border: "1px solid var(--borderColor)" };

export function ToastHost() {
  const { notes } = useShellStores();
  const store = notes();
  const toast = useStoreValue(store, "toast");

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(
      () => store.operations.dismissToast(toast.id),
      toast.durationMs ?? defaultToastDurationMs,
    );
    return () => clearTimeout(timer);
  }, [store, toast]);

  if (!toast) return null;
  const undoLabel = toast.hasUndo ? toast.actionLabel : undefined;
  return (
    <Portal>
      <div
        role="status"
        className="ui-root shell-floating shell-toast"
        data-corner="right"
        style={toast.accent ? accentStyle : normalStyle}
      >
        <Text size={3} weight={toast.accent ? 700 : undefined}>
          {toast.message}
        </Text>
        {undoLabel && (
          <Button
            size={2}
            variant="borderless"
            style={{ padding: "0 var(--space2)" }}
            onClick={() => store.operations.undo().promise.catch(() => undefined)}
          >
            {undoLabel}
          </Button>
        )}
      </div>
    </Portal>
  );
}
