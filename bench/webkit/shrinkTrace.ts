// Timestamps of what a shrink does inside the engine, taken by wrapping the platform calls it goes
// through (blobs, image loading and decoding, canvas drawing, encoding, base64 decoding, workers), so the
// product's code and an older tree's are traced alike without a line of their own.

export interface TraceEvent {
  /** What ran, with its size or output where that tells the steps apart. */
  what: string;
  /** Start, in ms from the shrink's start. */
  at: number;
  ms: number;
}

let events: TraceEvent[] | undefined;
let origin = 0;

export function startTrace(): void {
  events = [];
  origin = performance.now();
}

export function stopTrace(): TraceEvent[] {
  const out = events ?? [];
  events = undefined;
  return out;
}

function record(what: string, start: number): void {
  events?.push({ what, at: start - origin, ms: performance.now() - start });
}

function wrap<T extends object, K extends keyof T>(
  target: T,
  key: K,
  name: (self: unknown, args: unknown[], result: unknown) => string,
): void {
  const original = target[key] as unknown as (...args: unknown[]) => unknown;
  (target as Record<K, unknown>)[key] = function (this: unknown, ...args: unknown[]) {
    const start = performance.now();
    const result = original.apply(this, args);
    if (result instanceof Promise) {
      return result.then((value: unknown) => {
        record(name(this, args, value), start);
        return value;
      });
    }
    record(name(this, args, result), start);
    return result;
  };
}

const mib = (n: number) => `${(n / 1048576).toFixed(2)} MiB`;
const canvasSize = (self: unknown) => {
  const c = self as { canvas: { width: number; height: number } };
  return `${c.canvas.width} x ${c.canvas.height}`;
};

export function installTrace(): void {
  const src = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src")!;
  Object.defineProperty(HTMLImageElement.prototype, "src", {
    ...src,
    set(this: HTMLImageElement, value: string) {
      const start = performance.now();
      if (value && events) {
        this.addEventListener(
          "load",
          () => record(`image load ${this.naturalWidth} x ${this.naturalHeight}`, start),
          {
            once: true,
          },
        );
      }
      src.set!.call(this, value);
    },
  });
  wrap(HTMLImageElement.prototype, "decode", () => "image decode()");
  wrap(
    CanvasRenderingContext2D.prototype,
    "drawImage",
    (self, args) =>
      `drawImage onto ${canvasSize(self)} (${args.length === 5 ? args.slice(3).join(" x ") : args.slice(7).join(" x ")})`,
  );
  wrap(CanvasRenderingContext2D.prototype, "fillRect", (self) => `fillRect on ${canvasSize(self)}`);
  wrap(CanvasRenderingContext2D.prototype, "clearRect", (self) => `clearRect on ${canvasSize(self)}`);
  wrap(
    HTMLCanvasElement.prototype,
    "toDataURL",
    (self, args, url) =>
      `toDataURL ${String(args[0])} ${(self as HTMLCanvasElement).width} x ${(self as HTMLCanvasElement).height} -> ${mib(((url as string).length * 3) / 4)}`,
  );
  wrap(
    HTMLCanvasElement.prototype,
    "toBlob",
    (self) => `toBlob ${(self as HTMLCanvasElement).width} x ${(self as HTMLCanvasElement).height}`,
  );
  const native = Uint8Array as unknown as { fromBase64?: (text: string) => Uint8Array };
  if (native.fromBase64)
    wrap(native, "fromBase64", (_s, _a, bytes) => `fromBase64 ${mib((bytes as Uint8Array).length)}`);
  wrap(window, "atob", (_s, _a, text) => `atob ${mib((text as string).length)}`);
  wrap(URL, "createObjectURL", () => "createObjectURL");
  // Making a blob hands its bytes to the network process, synchronously: for a large source it
  // comes before the image's load even starts.
  // Its size is added up from the parts: a blob's own size may ask the network process.
  const PageBlob = window.Blob;
  const partBytes = (part: BlobPart) =>
    typeof part === "string" ? part.length : part instanceof PageBlob ? 0 : part.byteLength;
  window.Blob = class extends PageBlob {
    constructor(parts?: BlobPart[], options?: BlobPropertyBag) {
      const bytes = (parts ?? []).reduce((sum, part) => sum + partBytes(part), 0);
      const start = performance.now();
      super(parts, options);
      record(`new Blob ${mib(bytes)}`, start);
    }
  };
  wrap(
    window,
    "createImageBitmap",
    (_s, _a, b) => `createImageBitmap ${(b as ImageBitmap).width} x ${(b as ImageBitmap).height}`,
  );
  // A worker's start and each answer it sends back (the time is when it arrived).
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(url: string | URL, options?: WorkerOptions) {
      const start = performance.now();
      super(url, options);
      record("new Worker", start);
      this.addEventListener("message", () => record("worker answer", performance.now()));
    }
  };
}
