// This folder is the bug report: the dialog with its store, services and preview, the report as
// sent, and the screenshots (pasted text and images, shrinking, PNG and JPEG metadata stripping).
//
// The modal in which a logged-in user describes a problem, adds screenshots, chooses whether the
// app log goes along, reviews exactly what will be sent and sends it. Escape closes it at any
// time, also while sending; the backdrop does nothing.
import { useContext, useLayoutEffect, useRef, type ClipboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { clipboardImageFiles, pickImageFiles, readClipboardImage } from "../../notes/composer/imageFiles";
import { Button } from "../../ui/Button";
import { DialogFrame } from "../../ui/DialogFrame";
import { Spinner } from "../../ui/Spinner";
import { Switch } from "../../ui/Switch";
import { Text } from "../../ui/Text";
import { TextAreaField } from "../../ui/TextAreaField";
import "./bugReport.css";
import { bugReportMaxChars, bugReportMaxScreenshots } from "./bugReport";
import { BugReportPreview } from "./BugReportPreview";
import { BugReportServicesContext } from "./bugReportServices";
import { insertPastedText } from "./pastedText";
import {
  createBugReportStore,
  type BugReportStore,
  type ScreenshotErrorKey,
  type SendErrorKey,
} from "./bugReportStore";
import { ScreenshotThumbnails } from "./ScreenshotThumbnails";

export interface BugReportDialogProps {
  accountEmail: string;
  onClose: () => void;
}

const screenshotErrorTexts = {
  screenshotFailed: "bugReport.screenshotFailed",
  screenshotLimit: "bugReport.screenshotLimit",
  screenshotTooLarge: "bugReport.screenshotTooLarge",
} as const satisfies Record<ScreenshotErrorKey, string>;
const sendErrorTexts = {
  rateLimited: "bugReport.rateLimited",
  failed: "bugReport.failed",
} as const satisfies Record<SendErrorKey, string>;

const readFiles = (files: File[]) => () =>
  Promise.all(files.map(async (file) => new Uint8Array(await file.arrayBuffer())));

const pickedImages = async () => (await pickImageFiles()).map((file) => file.data);

export function BugReportDialog({ accountEmail, onClose }: BugReportDialogProps) {
  const services = useContext(BugReportServicesContext);
  // The latest onClose, so the one store of the showing closes through it.
  const closeRef = useRef(onClose);
  useLayoutEffect(() => {
    closeRef.current = onClose;
  });
  const store = useScopedStore(() => createBugReportStore(services, () => closeRef.current()), [services]);
  return <BugReportPanel store={store} accountEmail={accountEmail} />;
}

/** The dialog over a store made elsewhere (the fixture page prepares one). */
export function BugReportPanel({ store, accountEmail }: { store: BugReportStore; accountEmail: string }) {
  const { t } = useTranslation();
  const s = useStoreValue(store, "dialog");
  const ops = store.operations;
  const field = useRef<HTMLTextAreaElement>(null);

  // An image wins over text. WebKitGTK shows a paste no image whatever the clipboard holds, so
  // unless the engine lists image files the host is asked, and the text goes in only when no image
  // comes (or one that cannot: its failure shows as for any image that cannot be read).
  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    event.preventDefault();
    const files = clipboardImageFiles(event.clipboardData);
    if (files.length > 0) {
      ops.addScreenshots(readFiles(files));
      return;
    }
    const text = event.clipboardData.getData("text/plain");
    const target = event.currentTarget;
    const pasteText = () => {
      if (text !== "") insertPastedText(target, text, (value) => ops.setDescription(value));
    };
    void readClipboardImage().then(
      (png) => {
        if (png) ops.addScreenshots(async () => [png]);
        else pasteText();
      },
      (error: unknown) => {
        ops.addScreenshots(() => Promise.reject(error));
        pasteText();
      },
    );
  };

  const buttons =
    s.report === null ? (
      <>
        <Button size={3} onClick={() => ops.close()}>
          {t("common.cancel")}
        </Button>
        <Button
          size={3}
          variant="active"
          disabled={s.description.trim() === "" || s.adding}
          onClick={() => ops.review()}
        >
          {t("bugReport.review")}
        </Button>
      </>
    ) : (
      <>
        <Button size={3} disabled={s.sending} onClick={() => ops.back()}>
          {t("common.back")}
        </Button>
        <Button
          size={3}
          variant="active"
          disabled={s.sending}
          icon={s.sending ? <Spinner size={14} /> : undefined}
          onClick={() => void ops.send().promise.catch(() => undefined)}
        >
          {t("bugReport.send")}
        </Button>
      </>
    );

  return (
    <DialogFrame
      title={t("bugReport.title")}
      width={560}
      keepOpenOnOutsidePress
      panelStyle={{ maxWidth: "90vw", maxHeight: "80vh" }}
      onClose={() => ops.close()}
      initialFocus={field}
    >
      <div className="bug-report-body">
        {s.report === null ? (
          <>
            <Text as="div" size={3} color="color11">
              {t("bugReport.intro", { email: accountEmail })}
            </Text>
            <TextAreaField
              ref={field}
              value={s.description}
              maxLength={bugReportMaxChars}
              placeholder={t("bugReport.descriptionPlaceholder")}
              style={{ minHeight: 160, flexShrink: 0 }}
              onChange={(e) => ops.setDescription(e.target.value)}
              onPaste={onPaste}
            />
            <div className="bug-report-section">
              <Text as="div" size={3} weight={600}>
                {t("bugReport.screenshots")}
              </Text>
              <Text as="div" size={2} color="color10">
                {`${t("bugReport.screenshotsHint")} ${t("bugReport.screenshotsPasteHint")}`}
              </Text>
              {s.screenshots.length > 0 && (
                <ScreenshotThumbnails screenshots={s.screenshots} onRemove={(i) => ops.removeScreenshot(i)} />
              )}
              {s.screenshots.length < bugReportMaxScreenshots && (
                <div>
                  <Button
                    size={2}
                    disabled={s.adding}
                    icon={s.adding ? <Spinner size={12} /> : undefined}
                    onClick={() => void ops.addScreenshots(pickedImages).result}
                  >
                    {t("bugReport.addScreenshot")}
                  </Button>
                </div>
              )}
              {s.screenshotError !== null && (
                <Text as="div" size={2} color="red10" role="alert">
                  {t(screenshotErrorTexts[s.screenshotError], { max: bugReportMaxScreenshots })}
                </Text>
              )}
            </div>
            <div className="bug-report-log-row">
              <div className="bug-report-section" style={{ flex: 1, gap: "var(--space1)" }}>
                <Text as="div" size={3} weight={600}>
                  {t("bugReport.includeLog")}
                </Text>
                <Text as="div" size={2} color="color10">
                  {t("bugReport.includeLogHint")}
                </Text>
              </div>
              <Switch
                checked={s.includeLog}
                aria-label={t("bugReport.includeLog")}
                onCheckedChange={(on) => ops.setIncludeLog(on)}
              />
            </div>
          </>
        ) : (
          <>
            <Text as="div" size={3} color="color11">
              {t("bugReport.reviewIntro")}
            </Text>
            <BugReportPreview report={s.report} screenshots={s.screenshots} accountEmail={accountEmail} />
          </>
        )}
      </div>
      {s.sendError !== null && (
        <Text as="div" size={3} color="red10" role="alert">
          {t(sendErrorTexts[s.sendError])}
        </Text>
      )}
      <div className="ui-dialog-buttons">{buttons}</div>
    </DialogFrame>
  );
}
