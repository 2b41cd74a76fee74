// A dialog's error line in red, from its translation key; nothing for "".
import { useTranslation } from "react-i18next";
import { Text } from "../../ui/Text";

export function DialogError({ errorKey }: { errorKey: string }) {
  const { t } = useTranslation();
  if (errorKey === "") return null;
  return (
    <Text size={2} color="red10" role="alert">
      {t(errorKey as "common.cancel")}
    </Text>
  );
}
