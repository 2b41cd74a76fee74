// The first full synchronisation of an account: what it is doing, how far the notes are, and on
// to the notes (in place of this screen in the history) once it is complete.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useStoreValue } from "../state/corvel-react";
import { ProgressBar } from "../ui/ProgressBar";
import { Spinner } from "../ui/Spinner";
import { Text } from "../ui/Text";
import { useShellStores } from "./shellStores";
import { ProductHeading } from "./SignInLayout";
import { syncingText } from "./syncingText";

export function SyncingScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const reconcile = useStoreValue(useShellStores().sync(), "reconcile");
  const complete = reconcile.complete;
  useEffect(() => {
    if (complete) void navigate("/notes", { replace: true });
  }, [complete, navigate]);
  const text = syncingText(reconcile);
  return (
    <div className="shell-centred">
      <div className="syncing-column">
        <ProductHeading />
        <Spinner size={32} />
        <Text as="p" size={4} color="color11">
          {t(text.key, text.values)}
        </Text>
        {text.progress !== undefined && (
          <ProgressBar progress={text.progress} style={{ alignSelf: "stretch" }} />
        )}
      </div>
    </div>
  );
}
