// One item of a dropdown menu: a button with its icon, borderless unless said, that the menu
// primitive selects by pointer or keys.
import { DropdownMenu } from "radix-ui";
import type { ReactNode } from "react";
import { Button, type ButtonVariant } from "./Button";

export interface MenuItemProps {
  icon: ReactNode;
  variant?: ButtonVariant;
  className?: string;
  /** The menu stays open on a select: the item closes it itself once its work is done. */
  keepsOpen?: boolean;
  onSelect: () => void;
  children: ReactNode;
}

export function MenuItem({
  icon,
  variant = "borderless",
  className,
  keepsOpen = false,
  onSelect,
  children,
}: MenuItemProps) {
  return (
    <DropdownMenu.Item
      asChild
      onSelect={(event) => {
        if (keepsOpen) event.preventDefault();
        onSelect();
      }}
    >
      <Button size={3} variant={variant} icon={icon} className={className}>
        {children}
      </Button>
    </DropdownMenu.Item>
  );
}
