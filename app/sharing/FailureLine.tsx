// A dialog's failure text in red, under what failed.
import { useTranslation } from "react-i18next";
import { Text } from "../ui/Text";
import type { FailureText } from "./failureText";

export function FailureLine({ failure }: { failure: FailureText | null }) {
  const { t } = useTranslation();
  if (failure === null) return null;
  return (
    <Text as="div" size={3} color="red10" role="alert" style={{ overflowWrap: "anywhere" }}>
      {"key" in failure ? t(failure.key) : failure.text}
    </Text>
  );
}
