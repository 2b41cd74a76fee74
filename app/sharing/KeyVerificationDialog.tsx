// The people to verify, each with the projects that wait for them, and the way to verify each.
// The list follows the reports it is given: a verification shows in it with the next reports.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useQuery } from "../state/tarnlet-react";
import type { RekeyDeferral, RekeyHold } from "../sync/appEvents";
import { projectsTable } from "../stores/features/projectsTables";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";
import { Text } from "../ui/Text";
import { groupKeyVerificationItems, type KeyVerificationItem } from "./keyVerificationItems";
import { VerifyContactDialog } from "./VerifyContactDialog";

export interface KeyVerificationDialogProps {
  deferrals: readonly RekeyDeferral[];
  holds: readonly RekeyHold[];
  onClose: () => void;
}

export function KeyVerificationDialog({ deferrals, holds, onClose }: KeyVerificationDialogProps) {
  const { t } = useTranslation();
  const projects = useQuery(projectsTable.all());
  const items = useMemo(() => {
    const names = new Map(projects.map((p) => [p.id, p.name]));
    return groupKeyVerificationItems(deferrals, holds, (id) => names.get(id) ?? id);
  }, [deferrals, holds, projects]);
  const [verifying, setVerifying] = useState<KeyVerificationItem | null>(null);

  return (
    <DialogFrame
      title={t("keyVerification.dialogTitle")}
      description={t("keyVerification.dialogSubtitle")}
      width={460}
      maxHeight="80vh"
      onClose={onClose}
    >
      {items.length === 0 ? (
        <Text as="div" size={3} color="color10">
          {t("keyVerification.dialogEmpty")}
        </Text>
      ) : (
        <div
          role="list"
          style={{
            display: "flex",
            flexDirection: "column",
            gap: "var(--space2)",
            minHeight: 0,
            overflowY: "auto",
          }}
        >
          {items.map((item) => (
            <ItemRow key={item.userId} item={item} onVerify={() => setVerifying(item)} />
          ))}
        </div>
      )}
      <div className="ui-dialog-buttons">
        <Button size={3} onClick={onClose}>
          {t("keyVerification.close")}
        </Button>
      </div>
      {verifying && (
        <VerifyContactDialog
          userId={verifying.userId}
          email={verifying.email}
          fingerprint={verifying.fingerprint}
          titleKey="keyVerification.verifyOwnerTitle"
          bodyKey="keyVerification.verifyOwnerBody"
          changed={verifying.changed}
          onVerified={() => setVerifying(null)}
          onClose={() => setVerifying(null)}
        />
      )}
    </DialogFrame>
  );
}

function ItemRow({ item, onVerify }: { item: KeyVerificationItem; onVerify: () => void }) {
  const { t } = useTranslation();
  return (
    <div
      role="listitem"
      style={{
        display: "flex",
        flexDirection: "row",
        alignItems: "center",
        gap: "var(--space3)",
        padding: "var(--space2) var(--space3)",
        border: "1px solid var(--borderColor)",
        borderRadius: "var(--radius3)",
      }}
    >
      <div style={{ display: "flex", flexDirection: "column", flex: "1 1 auto", minWidth: 0 }}>
        <Text size={3} weight={700} style={{ overflowWrap: "anywhere" }}>
          {item.email}
        </Text>
        <Text size={2} color="color10" style={{ overflowWrap: "anywhere" }}>
          {t("keyVerification.rowBlocks", { projects: item.projectNames.join(", ") })}
        </Text>
      </div>
      <Button size={2.5} variant="active" onClick={onVerify}>
        {t("keyVerification.verify")}
      </Button>
    </div>
  );
}
