// The page's log lines reach the host in batches: one log command carries the lines logged within
// a few milliseconds (at most a hundred of them), so that a line logged for every pulled note does
// not cost a round trip of its own. A warning or an error goes at once, with the lines before it,
// and so does whatever waits when the page is left (`flushHostLogs`): a crash or a reload can
// only lose lines of the last few milliseconds, never more than what is already on its way.

type InvokeFn = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export const LOG_BATCH_DELAY_MS = 4;
export const LOG_BATCH_LINES = 100;
/** Lines of this level (warn) and above go at once. */
const AT_ONCE_LEVEL = 4;

export interface HostLogRecord {
  level: number;
  message: string;
  location?: string;
}

class HostLogBatch {
  private records: HostLogRecord[] = [];
  private sent: (() => void)[] = [];
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly invoke: InvokeFn) {}

  /** Resolves once the line's batch was answered; never rejects. */
  add(record: HostLogRecord): Promise<void> {
    this.records.push(record);
    const done = new Promise<void>((resolve) => this.sent.push(resolve));
    if (record.level >= AT_ONCE_LEVEL || this.records.length >= LOG_BATCH_LINES) this.flush();
    else this.timer ??= setTimeout(() => this.flush(), LOG_BATCH_DELAY_MS);
    return done;
  }

  flush(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    const [records, sent] = [this.records, this.sent];
    if (records.length === 0) return;
    this.records = [];
    this.sent = [];
    const answered = () => sent.forEach((resolve) => resolve());
    let sending: unknown;
    try {
      // A line alone goes as the command's own record.
      sending = this.invoke("plugin:log|log", records.length === 1 ? { ...records[0] } : { records });
    } catch {
      sending = undefined;
    }
    Promise.resolve(sending).then(answered, answered);
  }
}

// One batch per way of invoking the host: the page has one, tests may have several.
const batches = new Map<InvokeFn, HostLogBatch>();

export function sendBatched(invoke: InvokeFn, record: HostLogRecord): Promise<void> {
  let batch = batches.get(invoke);
  if (!batch) batches.set(invoke, (batch = new HostLogBatch(invoke)));
  return batch.add(record);
}

/** Sends every line still waiting, now. */
export function flushHostLogs(): void {
  for (const batch of batches.values()) batch.flush();
}
