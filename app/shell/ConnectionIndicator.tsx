// A coloured dot while the server cannot be reached (red) or only over the slower road (yellow);
// its popover explains what that means. The popover shows while the pointer is over the dot or
// while a click has pinned it; a press elsewhere or Escape unpins it. Nothing shows while online,
// and coming back online forgets the hover and the pin.
import { Popover } from "radix-ui";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../state/corvel-react";
import type { ConnectionState } from "../sync/syncStore";
import { DropdownPanel } from "../ui/DropdownPanel";
import { ColorDot } from "../ui/markers";
import { Text } from "../ui/Text";
import { useShellStores } from "./shellStores";

/** Below the dot, and never closer than this to the window's right edge. */
export const popoverGapPx = 6;
export const popoverEdgePx = 8;

const texts = {
  offline: {
    title: "sync.connection.offlineTitle",
    message: "sync.connection.offlineMessage",
    colour: "var(--red10)",
  },
  degraded: {
    title: "sync.connection.degradedTitle",
    message: "sync.connection.degradedMessage",
    colour: "var(--yellow10)",
  },
} as const;

function NotOnline({ connection }: { connection: Exclude<ConnectionState, "online"> }) {
  const { t } = useTranslation();
  const [hovered, setHovered] = useState(false);
  const [pinned, setPinned] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const { title, message, colour } = texts[connection];
  return (
    // The primitive gives the place under the dot (measured from it, kept off the right edge),
    // Escape and the outside press; it is told "closed" for both, which unpins.
    <Popover.Root open={hovered || pinned} onOpenChange={(open) => open || setPinned(false)}>
      <Popover.Anchor asChild>
        <button
          ref={button}
          type="button"
          className="shell-connection-button"
          aria-label={t(title)}
          aria-expanded={hovered || pinned}
          onPointerEnter={() => setHovered(true)}
          onPointerLeave={() => setHovered(false)}
          onClick={() => setPinned((p) => !p)}
        >
          <ColorDot size="sm" style={{ background: colour }} />
        </button>
      </Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          asChild
          side="bottom"
          align="end"
          sideOffset={popoverGapPx}
          collisionPadding={popoverEdgePx}
          // Showing on hover takes no focus from where the user is.
          onOpenAutoFocus={(event) => event.preventDefault()}
          onCloseAutoFocus={(event) => event.preventDefault()}
          // A press on the dot is its own toggle, not a press outside.
          onInteractOutside={(event) => {
            if (button.current?.contains(event.target as Node)) event.preventDefault();
          }}
        >
          <DropdownPanel className="ui-root shell-connection-popover">
            <Text size={3} weight={600}>
              {t(title)}
            </Text>
            <Text size={2} color="color10">
              {t(message)}
            </Text>
          </DropdownPanel>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export function ConnectionIndicator() {
  const { sync } = useShellStores();
  const connection = useStoreValue(sync(), "connection");
  if (connection === "online") return null;
  return <NotOnline connection={connection} />;
}
