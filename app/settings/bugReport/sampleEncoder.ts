// Encoded sizes of sample pictures, worked out on a few worker threads at once: PNG encoding is the
// slowest part of judging a large picture's steps, and the samples do not depend on each other.
// Only the size comes back: the bytes stay in the worker.

export interface SampleEncoder {
  /** The encoded size of each picture as `mime`, or undefined where any of them failed. */
  sizes(pictures: ImageBitmap[], mime: string): Promise<number[] | undefined>;
  /** Stops the workers; sizes still being worked out never arrive. */
  close(): void;
}

interface Job {
  id: number;
  picture: ImageBitmap;
  mime: string;
}

// The worker's whole program. It runs from its own text, so it must name nothing outside itself.
function workerMain() {
  const scope = self as unknown as {
    onmessage: ((event: MessageEvent<Job>) => void) | null;
    postMessage(message: unknown): void;
  };
  // A first encoding readies the encoder while the page still decodes the picture.
  const first = new OffscreenCanvas(1, 1);
  first.getContext("2d")?.fillRect(0, 0, 1, 1);
  void first.convertToBlob({ type: "image/png" }).catch(() => undefined);
  scope.onmessage = ({ data }) => {
    const { id, picture, mime } = data;
    void (async () => {
      try {
        const canvas = new OffscreenCanvas(picture.width, picture.height);
        const context = canvas.getContext("2d");
        if (!context) throw new Error("no 2d context");
        context.drawImage(picture, 0, 0);
        picture.close();
        scope.postMessage({ id, size: (await canvas.convertToBlob({ type: mime })).size });
      } catch {
        scope.postMessage({ id, size: undefined });
      }
    })();
  };
}

/** At most this many workers: the page's own thread keeps drawing meanwhile. */
const maxWorkers = 4;

/** A pool of workers; undefined where the engine has no workers or no offscreen canvas. */
export function createSampleEncoder(): SampleEncoder | undefined {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return undefined;
  const count = Math.max(1, Math.min(maxWorkers, (navigator.hardwareConcurrency || 2) - 1));
  const url = URL.createObjectURL(new Blob([`(${workerMain.toString()})()`], { type: "text/javascript" }));
  const waiting = new Map<number, (size: number | undefined) => void>();
  const workers: Worker[] = [];
  // A worker that cannot run fails every size it was handed, and every one it would be.
  const broken = new Set<number>();
  try {
    for (let i = 0; i < count; i++) {
      const worker = new Worker(url);
      worker.onmessage = ({ data }: MessageEvent<{ id: number; size: number | undefined }>) => {
        waiting.get(data.id)?.(data.size);
        waiting.delete(data.id);
      };
      worker.onerror = () => {
        broken.add(i);
        for (const [id, done] of waiting) {
          if (id % count === i) {
            done(undefined);
            waiting.delete(id);
          }
        }
      };
      workers.push(worker);
    }
  } catch {
    for (const worker of workers) worker.terminate();
    URL.revokeObjectURL(url);
    return undefined;
  }
  let next = 0;
  const size = (picture: ImageBitmap, mime: string) =>
    new Promise<number | undefined>((resolve) => {
      const id = next++;
      if (broken.has(id % count)) return resolve(undefined);
      waiting.set(id, resolve);
      const job: Job = { id, picture, mime };
      workers[id % count]!.postMessage(job, [picture]);
    });
  return {
    async sizes(pictures, mime) {
      const sizes = await Promise.all(pictures.map((picture) => size(picture, mime)));
      return sizes.every((s) => s !== undefined) ? sizes : undefined;
    },
    close() {
      for (const worker of workers) worker.terminate();
      URL.revokeObjectURL(url);
      waiting.clear();
    },
  };
}
