// The round button at the bottom right of a feed that takes the view back to the newest note;
// it fades in while the view is away from the bottom and takes no clicks while hidden.
import { useTranslation } from "react-i18next";
import { TextArrow } from "../../ui/TextArrow";
import "./feedList.css";

export interface ScrollToBottomButtonProps {
  visible: boolean;
  onPress: () => void;
}

export function ScrollToBottomButton({ visible, onPress }: ScrollToBottomButtonProps) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="scroll-to-bottom"
      data-visible={visible ? "" : undefined}
      aria-label={t("notes.scrollToBottom")}
      aria-hidden={visible ? undefined : true}
      tabIndex={visible ? undefined : -1}
      onClick={onPress}
    >
      <TextArrow direction="down" size={20} />
    </button>
  );
}
