// A settings card that opens and closes by its header row: the title on the left, "−" or "+" on
// the right, then two blanks and a figure when one is given. Closed at first; the open state is
// the view's own, forgotten when the card leaves the screen.
import { Collapsible } from "radix-ui";
import { useState, type ReactNode } from "react";
import { Text } from "../../ui/Text";
import { SettingsCard } from "./SettingsCard";

export interface CollapsibleCardProps {
  title: string;
  /** Shown after the sign; none while it is not known. */
  count?: number;
  children?: ReactNode;
}

/** "−" (U+2212) when open, "+" when closed, and the figure after two blanks. */
export function toggleText(open: boolean, count: number | undefined): string {
  return `${open ? "\u2212" : "+"}${count === undefined ? "" : `  ${count}`}`;
}

export function CollapsibleCard({ title, count, children }: CollapsibleCardProps) {
  const [open, setOpen] = useState(false);
  return (
    <Collapsible.Root open={open} onOpenChange={setOpen} asChild>
      <SettingsCard>
        <Collapsible.Trigger className="settings-card-toggle">
          <Text size={4} weight={600}>
            {title}
          </Text>
          <Text size={3} color="color10" className="settings-card-count">
            {toggleText(open, count)}
          </Text>
        </Collapsible.Trigger>
        <Collapsible.Content className="settings-card-content">{children}</Collapsible.Content>
      </SettingsCard>
    </Collapsible.Root>
  );
}
