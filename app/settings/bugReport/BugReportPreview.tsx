// The read-only review of a report: exactly what will be sent, under the account's address.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { BugReport } from "../../api/api-types";
import { Text } from "../../ui/Text";
import type { Screenshot } from "./screenshot";

export interface BugReportPreviewProps {
  report: BugReport;
  screenshots: readonly Screenshot[];
  accountEmail: string;
  /** A font token ("$mono") or a CSS family list. */
  logFontFamily?: string;
}

const fontFamily = (token: string) => (token.startsWith("$") ? `var(--font-${token.slice(1)})` : token);

const Label = ({ text }: { text: string }) => (
  <Text as="div" size={2} color="color10" weight={600}>
    {text}
  </Text>
);

/** A label over its value. */
function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="bug-report-preview-row">
      <Label text={label} />
      {children}
    </div>
  );
}

/** A label beside its value, in the grid of short facts. */
function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <Label text={label} />
      {children}
    </>
  );
}

export function BugReportPreview({
  report,
  screenshots,
  accountEmail,
  logFontFamily = "$mono",
}: BugReportPreviewProps) {
  const { t } = useTranslation();
  const notIncluded = (
    <Text as="div" size={3} color="color10">
      {t("bugReport.preview.notIncluded")}
    </Text>
  );
  const value = (text: string) => (
    <Text as="div" size={3} style={{ overflowWrap: "anywhere" }}>
      {text}
    </Text>
  );
  return (
    <div className="bug-report-preview">
      <div className="bug-report-preview-facts">
        <Fact label={t("bugReport.preview.account")}>{value(accountEmail)}</Fact>
        <Fact label={t("bugReport.preview.appVersion")}>{value(report.app_version)}</Fact>
        <Fact label={t("bugReport.preview.platform")}>{value(report.platform)}</Fact>
        <Fact label={t("bugReport.preview.osVersion")}>{value(report.os_version)}</Fact>
        <Fact label={t("bugReport.preview.device")}>
          {report.device ? value(report.device) : notIncluded}
        </Fact>
      </div>
      <Row label={t("bugReport.preview.description")}>
        <Text as="div" size={3} style={{ whiteSpace: "pre-wrap", overflowWrap: "anywhere" }}>
          {report.description}
        </Text>
      </Row>
      <Row label={t("bugReport.preview.screenshots")}>
        {screenshots.length === 0
          ? notIncluded
          : screenshots.map((shot) => (
              <img
                key={shot.uri}
                className="bug-report-preview-shot"
                src={shot.uri}
                alt=""
                width={shot.width}
                height={shot.height}
              />
            ))}
      </Row>
      <Row label={t("bugReport.preview.log")}>
        {report.log === null ? (
          notIncluded
        ) : (
          <pre className="bug-report-preview-log ui-mono-1" style={{ fontFamily: fontFamily(logFontFamily) }}>
            {report.log}
          </pre>
        )}
      </Row>
    </div>
  );
}
