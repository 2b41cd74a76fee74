// A segmented choice: a bordered row that clips its options, each option sharing the width equally.
// The primitive gives the single choice, roving focus and the pressed state; an active option is
// drawn in `$color` with its label in `$background`.
import { ToggleGroup } from "radix-ui";
import type { ReactNode } from "react";
import { Text } from "./Text";

export interface SegmentRowProps {
  value: string;
  onValueChange: (value: string) => void;
  "aria-label"?: string;
  children: ReactNode;
}

export function SegmentRow({ value, onValueChange, children, ...rest }: SegmentRowProps) {
  return (
    <ToggleGroup.Root
      type="single"
      className="ui-segment-row"
      value={value}
      // A click on the chosen option would clear the choice: a segmented choice always has one.
      onValueChange={(next) => {
        if (next) onValueChange(next);
      }}
      {...rest}
    >
      {children}
    </ToggleGroup.Root>
  );
}

export interface SegmentOptionProps {
  value: string;
  children: ReactNode;
  disabled?: boolean;
}

export function SegmentOption({ value, children, disabled }: SegmentOptionProps) {
  return (
    <ToggleGroup.Item className="ui-segment-option" value={value} disabled={disabled}>
      <Text size={3} style={{ color: "inherit" }}>
        {children}
      </Text>
    </ToggleGroup.Item>
  );
}
