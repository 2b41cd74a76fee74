// The look the sign-in screens share: the centred column under the product name, labelled fields,
// error texts and the button that turns into a spinner while its action runs.
import { Label } from "radix-ui";
import { type ReactNode, useId } from "react";
import { Button, type ButtonProps } from "../ui/Button";
import { Spinner } from "../ui/Spinner";
import { Heading, Text, type TextProps } from "../ui/Text";
import { TextField, type TextFieldProps } from "../ui/TextField";

export const productName = "Pemra";

export function SignInColumn({ children }: { children: ReactNode }) {
  return (
    <div className="signin-screen custom-scrollbars">
      <div className="signin-column">
        <Heading size={10} level={1} className="signin-heading">
          {productName}
        </Heading>
        {children}
      </div>
    </div>
  );
}

/** The form under the heading; Enter is left to the fields that want it. */
export function SignInForm({ children }: { children: ReactNode }) {
  return <div className="signin-form">{children}</div>;
}

export function LabelledField({ label, ...field }: TextFieldProps & { label: string }) {
  const id = useId();
  return (
    <div className="signin-field">
      <Label.Root htmlFor={id} className="ui-text ui-body-3 signin-label">
        {label}
      </Label.Root>
      <TextField id={id} autoCorrect="off" autoCapitalize="off" spellCheck={false} {...field} />
    </div>
  );
}

export function ErrorText({ children }: { children?: string | null }) {
  if (!children) return null;
  return (
    <Text as="p" size={4} color="red10" role="alert">
      {children}
    </Text>
  );
}

export function CentredText(props: Omit<TextProps, "as">) {
  return <Text as="p" {...props} style={{ textAlign: "center", ...props.style }} />;
}

/** Shows a spinner instead of its label, and is disabled, while busy. */
export function BusyButton({ busy, disabled, children, ...rest }: ButtonProps & { busy: boolean }) {
  return (
    <Button disabled={busy || disabled} aria-busy={busy || undefined} {...rest}>
      {busy ? <Spinner size={14} /> : children}
    </Button>
  );
}
