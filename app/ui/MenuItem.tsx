// One item of a dropdown menu: a button with its icon, borderless unless said, that the menu
// primitive selects by pointer or keys.
import { DropdownMenu } from "radix-ui";
import type { ReactNode } from "react";
import { Button, type ButtonVariant } from "./Button";

export interface MenuItemProps {
  icon: ReactNode;
  variant?: ButtonVariant;
  className?: string;
  onSelect: () => void;
  children: ReactNode;
}

export function MenuItem({ icon, variant = "borderless", className, onSelect, children }: MenuItemProps) {
  return (
    <DropdownMenu.Item asChild onSelect={onSelect}>
      <Button size={3} variant={variant} icon={icon} className={className}>
        {children}
      </Button>
    </DropdownMenu.Item>
  );
}
