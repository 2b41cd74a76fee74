// The developer statistics' request log, kept minimal here: a switch, a capped list and the body
// renderer. The developer tools build their panel on top of these.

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

const MAX_ENTRIES = 200;
let enabled = false;
let nextId = 1;
let entries: RequestLogEntry[] = [];

export function isDevToolsEnabled(): boolean {
  return enabled;
}

export function setDevToolsEnabled(on: boolean): void {
  enabled = on;
}

export function recordRequest(entry: Omit<RequestLogEntry, "id">): void {
  if (!enabled) return;
  entries.push({ ...entry, id: nextId++ });
  if (entries.length > MAX_ENTRIES) entries = entries.slice(entries.length - MAX_ENTRIES);
}

export function requestLog(): readonly RequestLogEntry[] {
  return entries;
}

export function clearRequestLog(): void {
  entries = [];
}

const MAX_TEXT = 256;
const MAX_RENDERED = 8192;

export function renderDevBody(value: unknown): string | undefined {
  if (value === undefined) return undefined;
  try {
    const text = JSON.stringify(
      value,
      function (this: Record<string, unknown>, key: string, replaced: unknown) {
        // `this[key]` is the value before any toJSON (a Node Buffer would otherwise show its bytes).
        const raw = this[key];
        if (raw instanceof Uint8Array) return `Uint8Array(${raw.length})`;
        if (raw instanceof ArrayBuffer) return `ArrayBuffer(${raw.byteLength})`;
        if (typeof raw === "bigint") return `${raw}n`;
        if (typeof raw === "string" && raw.length > MAX_TEXT) {
          return `${raw.slice(0, MAX_TEXT)}… (${raw.length} chars)`;
        }
        return replaced;
      },
      2,
    );
    if (text === undefined) return "<unserializable>";
    return text.length > MAX_RENDERED ? `${text.slice(0, MAX_RENDERED)}… (truncated)` : text;
  } catch {
    return "<unserializable>";
  }
}
