// An on/off switch: the primitive gives the role, keyboard and state; the theme gives the look
// (`backgroundActive` when on).
import { Switch as SwitchPrimitive } from "radix-ui";
import type { ComponentProps } from "react";

export type SwitchProps = Omit<ComponentProps<typeof SwitchPrimitive.Root>, "children">;

export function Switch({ className, ...rest }: SwitchProps) {
  return (
    <SwitchPrimitive.Root className={className ? `ui-switch ${className}` : "ui-switch"} {...rest}>
      <SwitchPrimitive.Thumb className="ui-switch-thumb" />
    </SwitchPrimitive.Root>
  );
}
