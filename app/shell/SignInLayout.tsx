// The look the sign-in screens share: the centred column under the product name, labelled fields,
// error texts and the button that turns into a spinner while its action runs.
import { Label } from "radix-ui";
import { type ReactNode, useId } from "react";
import { Link } from "react-router";
import { Button, type ButtonProps } from "../ui/Button";
import { Spinner } from "../ui/Spinner";
import { Heading, Text, type TextProps } from "../ui/Text";
import { TextField, type TextFieldProps } from "../ui/TextField";

const productName = "Pemra";

/** The product name in the heading font at step 10, centred, without margins. */
export function ProductHeading() {
  return (
    <Heading size={10} level={1} className="signin-heading">
      {productName}
    </Heading>
  );
}

export function SignInColumn({ children }: { children: ReactNode }) {
  return (
    <div className="signin-screen custom-scrollbars">
      <div className="signin-column">
        <ProductHeading />
        {children}
      </div>
    </div>
  );
}

/** A screen's subtitle at step 9 under the heading, with an optional line at step 4 below it. */
export function SignInSubtitle({ title, hint }: { title: string; hint?: ReactNode }) {
  return (
    <div className="signin-subtitle">
      <Text as="p" size={9}>
        {title}
      </Text>
      {hint && (
        <Text as="p" size={4} className="signin-hint">
          {hint}
        </Text>
      )}
    </div>
  );
}

/** The form under the heading; Enter is left to the fields that want it. */
export function SignInForm({ children }: { children: ReactNode }) {
  return <div className="signin-form">{children}</div>;
}

type FieldProps = TextFieldProps & { label: string };

export function LabelledField({ label, ...field }: FieldProps) {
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

export function EmailField(props: FieldProps) {
  return <LabelledField type="email" inputMode="email" autoComplete="username" {...props} />;
}

/** Masked; `autoComplete` tells a stored password ("current-password") from a new one. */
export function PasswordField(props: FieldProps) {
  return <LabelledField type="password" {...props} />;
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

/** A centred question and, after a space, the link that answers it. */
export function QuestionLink({ question, link, to }: { question: string; link: string; to: string }) {
  return (
    <CentredText size={4}>
      {question}{" "}
      <Link to={to} className="signin-link">
        {link}
      </Link>
    </CentredText>
  );
}

/** Shows a spinner instead of its label, and is disabled, while busy. */
export function BusyButton({ busy, disabled, children, ...rest }: ButtonProps & { busy: boolean }) {
  return (
    <Button disabled={busy || disabled} aria-busy={busy || undefined} {...rest}>
      {busy ? <Spinner size={14} /> : children}
    </Button>
  );
}
