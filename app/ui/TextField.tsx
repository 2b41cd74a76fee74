// A single-line input whose placeholder is drawn in `$placeholderColor`.
import type { InputHTMLAttributes, Ref } from "react";

export type TextFieldProps = InputHTMLAttributes<HTMLInputElement> & { ref?: Ref<HTMLInputElement> };

export function TextField({ className, type, ...rest }: TextFieldProps) {
  return (
    <input
      type={type ?? "text"}
      className={className ? `ui-text-field ${className}` : "ui-text-field"}
      {...rest}
    />
  );
}
