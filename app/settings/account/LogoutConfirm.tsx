// The confirmations of the logout and of deleting a local notebook, over the logout state.
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../../state/corvel-react";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { Text } from "../../ui/Text";
import type { LogoutStore } from "./logoutStore";
import { SwitchRow } from "./SwitchRow";

export function LogoutConfirm({ store }: { store: LogoutStore }) {
  const { t } = useTranslation();
  const confirming = useStoreValue(store, "confirming");
  const unpushed = useStoreValue(store, "unpushed");
  const deleteLocalData = useStoreValue(store, "deleteLocalData");
  const close = () => store.operations.cancel();
  const confirm = () => store.operations.confirm();
  if (confirming === "deleteNotebook") {
    return (
      <ConfirmDialog
        title={t("settings.localNotebook.deleteTitle")}
        message={t("settings.localNotebook.deleteMessage")}
        confirmLabel={t("settings.localNotebook.delete")}
        onConfirm={confirm}
        onClose={close}
      />
    );
  }
  if (confirming !== "logout") return null;
  return (
    <ConfirmDialog
      title={t("common.logOut")}
      message={t("settings.logout.confirmMessage")}
      warning={
        unpushed === null
          ? t("settings.logout.unpushedUnknown")
          : unpushed > 0
            ? t("settings.logout.unpushedWarning", { count: unpushed })
            : undefined
      }
      confirmLabel={t("common.logOut")}
      width={460}
      onConfirm={confirm}
      onClose={close}
    >
      <SwitchRow
        label={t("settings.logout.deleteLocalData")}
        description={t("settings.logout.deleteLocalDataDescription")}
        checked={deleteLocalData}
        onCheckedChange={(on) => store.operations.setDeleteLocalData(on)}
      />
      {deleteLocalData && (
        <Text size={2} color="red10">
          {t("settings.logout.deleteLocalDataWarning")}
        </Text>
      )}
    </ConfirmDialog>
  );
}
