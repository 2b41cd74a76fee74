// The API client's side of the developer request log: it asks whether the statistics are on and
// hands each finished exchange over. The flag and the list belong to the developer tools, which
// install themselves as the recorder; until they do, the statistics are off and nothing is kept.

export interface RequestLogEntry {
  id: number;
  transport: "WS" | "HTTP";
  label: string;
  status: "ok" | "err";
  statusCode?: number;
  requestBody?: string;
  responseBody?: string;
  durationMs: number;
}

/** Where finished exchanges go. */
export interface RequestRecorder {
  isEnabled(): boolean;
  /** Appends the entry with the next id while the statistics are on. */
  record(entry: Omit<RequestLogEntry, "id">): void;
}

const off: RequestRecorder = { isEnabled: () => false, record: () => undefined };
let recorder: RequestRecorder = off;

export function setRequestRecorder(next: RequestRecorder | undefined): void {
  recorder = next ?? off;
}

export function isDevToolsEnabled(): boolean {
  return recorder.isEnabled();
}

export function recordRequest(entry: Omit<RequestLogEntry, "id">): void {
  recorder.record(entry);
}
