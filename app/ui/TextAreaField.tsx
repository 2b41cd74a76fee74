// A multi-line input whose placeholder is drawn in `$placeholderColor`.
import type { Ref, TextareaHTMLAttributes } from "react";

export type TextAreaFieldProps = TextareaHTMLAttributes<HTMLTextAreaElement> & {
  ref?: Ref<HTMLTextAreaElement>;
};

export function TextAreaField({ className, ...rest }: TextAreaFieldProps) {
  return <textarea className={className ? `ui-text-area ${className}` : "ui-text-area"} {...rest} />;
}
