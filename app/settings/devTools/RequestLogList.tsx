// The recent server calls, newest first; a click on a row shows its bodies.
import type { RequestLogEntry } from "../../api/dev-request-log";
import { useStoreValue } from "../../state/corvel-react";
import { Text } from "../../ui/Text";
import type { DevToolsPanelStore } from "./devToolsPanelStore";

function Body({ title, text }: { title: string; text: string }) {
  return (
    <div className="settings-devtools-detail">
      <Text size={2} weight={600}>
        {title}
      </Text>
      <pre className="settings-devtools-body ui-mono-1">{text}</pre>
    </div>
  );
}

function RequestRow({ entry, panel }: { entry: RequestLogEntry; panel: DevToolsPanelStore }) {
  const open = useStoreValue(panel, "expandedRequests", (s) => s.has(entry.id));
  const { requestBody, responseBody } = entry;
  return (
    <div className="settings-devtools-entry" data-request-id={entry.id}>
      <button
        type="button"
        className="settings-devtools-request"
        aria-expanded={open}
        onClick={() => panel.operations.toggleRequest(entry.id)}
      >
        <Text size={2} color="color10">
          {entry.transport}
        </Text>
        <span className="settings-devtools-label ui-mono-2">{entry.label}</span>
        <span
          className="ui-mono-2"
          data-status=""
          style={{ color: entry.status === "ok" ? "var(--green10)" : "var(--red10)" }}
        >
          {entry.statusCode ?? entry.status}
        </span>
        <Text size={2} color="color10">
          {`${entry.durationMs.toFixed(1)}ms`}
        </Text>
      </button>
      {open && (requestBody !== undefined || responseBody !== undefined) && (
        <div className="settings-devtools-details">
          {requestBody !== undefined && <Body title="Request" text={requestBody} />}
          {responseBody !== undefined && <Body title="Response" text={responseBody} />}
        </div>
      )}
    </div>
  );
}

export function RequestLogList({
  requests,
  panel,
}: {
  requests: readonly RequestLogEntry[];
  panel: DevToolsPanelStore;
}) {
  if (requests.length === 0)
    return (
      <Text size={2} color="color10">
        No requests yet.
      </Text>
    );
  return (
    <div className="settings-devtools-list">
      {[...requests].reverse().map((entry) => (
        <RequestRow key={entry.id} entry={entry} panel={panel} />
      ))}
    </div>
  );
}
