// The developer aid under the settings row (shown while the debug switch is on): a button that
// opens a small menu of generated notes and a name reset. The menu stays open after each item.
import { useRef, useState } from "react";
import { logger } from "../host/logger";
import { errorMessage } from "../api/errors";
import { Button } from "../ui/Button";
import { Portal } from "../ui/Portal";
import { addDebugNotes, tomorrowMidnight } from "./debugNotes";
import { useShellStores } from "./shellStores";

/** Runs a menu item; a failure is logged, the menu stays. */
function run(what: string, work: () => Promise<unknown>): void {
  work().catch((e: unknown) => void logger.error(`debug menu: ${what} failed: ${errorMessage(e)}`));
}

export function DebugMenu({ collapsed }: { collapsed: boolean }) {
  const { sidebar } = useShellStores();
  const button = useRef<HTMLButtonElement>(null);
  const [corner, setCorner] = useState<{ left: number; bottom: number } | null>(null);
  // The label, what a failure's log line calls the item, and its work.
  const items: { label: string; what: string; work: () => Promise<unknown> }[] = [
    { label: "Add random notes", what: "random notes", work: () => addDebugNotes(sidebar.createNote) },
    {
      label: "Add next day notes",
      what: "next day notes",
      work: () => addDebugNotes(sidebar.createNote, tomorrowMidnight()),
    },
    { label: "Reset name", what: "name reset", work: () => sidebar.profile().operations.setName("").promise },
  ];
  const toggle = () => {
    const rect = button.current?.getBoundingClientRect();
    setCorner(
      corner !== null || rect === undefined
        ? null
        : { left: rect.left, bottom: window.innerHeight - rect.top + 4 },
    );
  };
  return (
    <>
      <Button ref={button} size={2} variant="borderless" aria-expanded={corner !== null} onClick={toggle}>
        {collapsed ? "D" : "Debug"}
      </Button>
      {corner !== null && (
        <Portal>
          <div
            data-debug-backdrop=""
            style={{ position: "fixed", inset: 0, zIndex: 9 }}
            onPointerDown={() => setCorner(null)}
          />
          <div
            role="menu"
            className="ui-root"
            style={{
              position: "fixed",
              left: corner.left,
              bottom: corner.bottom,
              zIndex: 10,
              minWidth: 180,
              display: "flex",
              flexDirection: "column",
              padding: "var(--space2)",
              background: "var(--background)",
              border: "1px solid var(--borderColor)",
              borderRadius: "var(--radius3)",
              boxShadow: "var(--elevation2)",
            }}
          >
            {items.map(({ label, what, work }) => (
              <Button
                key={label}
                size={3}
                variant="borderless"
                role="menuitem"
                className="sidebar-menu-item"
                onClick={() => run(what, work)}
              >
                {label}
              </Button>
            ))}
          </div>
        </Portal>
      )}
    </>
  );
}
