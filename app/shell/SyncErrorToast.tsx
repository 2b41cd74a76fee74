// The red card that tells of a failed sync, centred at the top of the window; it closes by
// itself after a while.
import { useEffect, useEffectEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../ui/Button";
import { Portal } from "../ui/Portal";
import { Text } from "../ui/Text";

export const syncErrorToastLifeMs = 10000;

export interface SyncErrorToastProps {
  message: string;
  onClose: () => void;
}

export function SyncErrorToast({ message, onClose }: SyncErrorToastProps) {
  const { t } = useTranslation();
  const close = useEffectEvent(onClose);
  // A new message is shown anew and gets its full time.
  useEffect(() => {
    const timer = setTimeout(() => close(), syncErrorToastLifeMs);
    return () => clearTimeout(timer);
  }, [message]);
  return (
    <Portal>
      <div role="alert" className="ui-root shell-floating shell-card" data-corner="centre" data-tone="red">
        <Text size={2} color="red11" style={{ flex: "1 1 auto", minWidth: 0 }}>
          {message}
        </Text>
        <Button size={2} variant="borderless" circular aria-label={t("common.close")} onClick={onClose}>
          ✕
        </Button>
      </div>
    </Portal>
  );
}
