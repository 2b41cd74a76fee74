// A thin line in `$color8` between parts of a panel.
import { Separator } from "radix-ui";
import type { ComponentProps } from "react";

export type DividerProps = Omit<ComponentProps<typeof Separator.Root>, "orientation"> & {
  vertical?: boolean;
};

export function Divider({ vertical, className, ...rest }: DividerProps) {
  return (
    <Separator.Root
      className={className ? `ui-divider ${className}` : "ui-divider"}
      orientation={vertical ? "vertical" : "horizontal"}
      {...rest}
    />
  );
}
