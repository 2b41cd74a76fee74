// The screen the fixture dialogs open over.
import type { ReactNode } from "react";
import { Heading, Text } from "../../app/ui/Text";

export function Backdrop({ children }: { children: ReactNode }) {
  return (
    <div
      className="ui-root"
      style={{ minHeight: "100vh", padding: "var(--space4)", boxSizing: "border-box" }}
    >
      <Heading size={8} level={1}>
        Notes
      </Heading>
      <Text size={4} color="color10">
        The screen behind the dialog.
      </Text>
      {children}
    </div>
  );
}
