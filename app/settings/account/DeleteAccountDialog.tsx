// The delete-account dialog: first the check for shared projects the user owns, then, when none
// blocks, the password that confirms the deletion. It cannot be closed while the deletion runs.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { DialogFrame } from "../../ui/DialogFrame";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import { TextField } from "../../ui/TextField";
import { pageAccountActions, type AccountActions } from "./accountActions";
import { DialogError } from "./DialogError";
import { createDeleteAccountStore, type DeleteAccountStore } from "./deleteAccountStore";

export interface DeleteAccountDialogProps {
  onClose: () => void;
  actions?: AccountActions;
}

export function DeleteAccountDialog({ onClose, actions = pageAccountActions }: DeleteAccountDialogProps) {
  const { t } = useTranslation();
  const store = useScopedStore(() => createDeleteAccountStore(actions), [actions]);
  const check = useStoreValue(store, "check");
  useEffect(() => {
    store.operations.check();
  }, [store]);
  const close = () => {
    if (!store.get("deleting")) onClose();
  };
  return (
    <DialogFrame
      title={t("settings.deleteAccount.title")}
      width={420}
      onClose={close}
      onOpenAutoFocus={() => {}}
    >
      {check.status === "checking" && (
        <div className="settings-dialog-status">
          <Spinner size={16} />
          <Text size={3}>{t("settings.deleteAccount.checking")}</Text>
        </div>
      )}
      {check.status === "failed" && (
        <>
          <Text size={3} color="red10">
            {t("settings.deleteAccount.checkFailed")}
          </Text>
          <div className="ui-dialog-buttons">
            <Button size={3} onClick={onClose}>
              {t("common.cancel")}
            </Button>
            <Button size={3} variant="active" onClick={() => store.operations.check()}>
              {t("common.retry")}
            </Button>
          </div>
        </>
      )}
      {check.status === "done" && check.blocking.length > 0 && (
        <>
          <Text size={3}>{t("settings.deleteAccount.ownsSharedProjects")}</Text>
          <div className="settings-dialog-form" style={{ gap: 4 }}>
            {check.blocking.map((p) => (
              <Text key={p.id} size={3} weight={600}>
                {p.name}
              </Text>
            ))}
          </div>
          <div className="ui-dialog-buttons">
            <Button size={3} onClick={onClose}>
              {t("common.close")}
            </Button>
          </div>
        </>
      )}
      {check.status === "done" && check.blocking.length === 0 && (
        <PasswordForm store={store} onClose={onClose} />
      )}
    </DialogFrame>
  );
}

function PasswordForm({ store, onClose }: { store: DeleteAccountStore; onClose: () => void }) {
  const { t } = useTranslation();
  const password = useStoreValue(store, "password");
  const error = useStoreValue(store, "error");
  const deleting = useStoreValue(store, "deleting");
  return (
    <>
      <div
        className="settings-dialog-form"
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            store.operations.remove();
          }
        }}
      >
        <Text size={3}>{t("settings.deleteAccount.description")}</Text>
        <Text size={3} color="color10">
          {t("settings.deleteAccount.sharedProjectNotes")}
        </Text>
        <Text size={3} color="color10">
          {t("settings.deleteAccount.exportHint")}
        </Text>
        <TextField
          type="password"
          autoFocus
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          placeholder={t("settings.deleteAccount.password")}
          aria-label={t("settings.deleteAccount.password")}
          disabled={deleting}
          value={password}
          onChange={(event) => store.operations.setPassword(event.target.value)}
        />
        <DialogError errorKey={error} />
      </div>
      <div className="ui-dialog-buttons">
        <Button size={3} disabled={deleting} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button
          size={3}
          variant="red"
          disabled={password === "" || deleting}
          onClick={() => store.operations.remove()}
        >
          {deleting ? <Spinner size={14} /> : t("settings.deleteAccount.title")}
        </Button>
      </div>
    </>
  );
}
