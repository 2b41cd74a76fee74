// The button of every screen: sizes by control step; plain (the scheme's neutral steps), "active"
// (background `backgroundActive`, white label), "red" (destructive, white label) and "borderless";
// optionally circular.
import type { ButtonHTMLAttributes, CSSProperties, ReactNode, Ref } from "react";
import { size as sizeVar, type Step } from "./tokens";

export type ButtonVariant = "plain" | "active" | "red" | "borderless";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  size?: Step;
  variant?: ButtonVariant;
  circular?: boolean;
  /** An icon before the label (a lucide-react element). */
  icon?: ReactNode;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({
  size = 3,
  variant = "plain",
  circular,
  icon,
  className,
  style,
  children,
  type,
  ...rest
}: ButtonProps) {
  const buttonStyle = { "--button-height": sizeVar(size), ...style } as CSSProperties;
  return (
    <button
      type={type ?? "button"}
      className={className ? `ui-button ${className}` : "ui-button"}
      data-variant={variant}
      data-circular={circular ? "" : undefined}
      style={buttonStyle}
      {...rest}
    >
      {icon}
      {children}
    </button>
  );
}
