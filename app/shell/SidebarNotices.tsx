// The window's notices while the sidebar is shown: the verification toast and the key
// verification banner and dialog (their rules are the key verification store's), the sync error
// toast (the latest error replaces the one shown) and the sync progress badge.
import { useEffect, useState } from "react";
import { useStoreValue } from "../state/corvel-react";
import { KeyVerificationBanner } from "../sharing/KeyVerificationBanner";
import { KeyVerificationDialog } from "../sharing/KeyVerificationDialog";
import { isBannerShown } from "../sharing/keyVerificationStore";
import { VerificationToast } from "../sharing/VerificationToast";
import { useShellStores } from "./shellStores";
import { SyncErrorToast } from "./SyncErrorToast";
import { SyncProgressBadge } from "./SyncProgressBadge";

export function SidebarNotices({ invitationsPresent }: { invitationsPresent: boolean }) {
  const { appEvents, sidebar } = useShellStores();
  const verification = sidebar.keyVerification();
  const view = useStoreValue(verification, "view");
  const ops = verification.operations;
  // Each error is shown anew with its full time, also one that repeats the shown text.
  const [syncError, setSyncError] = useState<{ message: string; seq: number } | null>(null);

  // A request shows the toast only while no invitation waits; an invitation drops a shown one.
  useEffect(() => {
    ops.setInvitationsPresent(invitationsPresent);
  }, [ops, invitationsPresent]);
  useEffect(
    () =>
      appEvents.onExecution("syncError", (_handle, message) =>
        setSyncError((shown) => ({ message, seq: (shown?.seq ?? 0) + 1 })),
      ),
    [appEvents],
  );

  return (
    <>
      {view.requesterEmail !== null && (
        <VerificationToast requesterEmail={view.requesterEmail} onClose={() => ops.closeToast()} />
      )}
      {isBannerShown(view) && (
        <KeyVerificationBanner
          deferrals={view.deferrals}
          holds={view.holds}
          onOpen={() => ops.openDialog()}
          onDismiss={() => ops.dismissBanner()}
        />
      )}
      {view.dialogOpen && (
        <KeyVerificationDialog
          deferrals={view.deferrals}
          holds={view.holds}
          onClose={() => ops.closeDialog()}
        />
      )}
      {syncError !== null && (
        <SyncErrorToast key={syncError.seq} message={syncError.message} onClose={() => setSyncError(null)} />
      )}
      <SyncProgressBadge />
    </>
  );
}
