// Page code of the cross-origin isolation probe: what the page and a blob worker report, and
// whether memory can be shared with the worker (a SharedArrayBuffer, or a shared WebAssembly
// memory posted to it).
export interface IsolationReport {
  page: { isolated: boolean; sharedArrayBuffer: boolean };
  worker: { isolated: boolean; sharedArrayBuffer: boolean };
  /** "ok" when the worker's Atomics.add was seen by the page, else the error. */
  sharedWasmMemoryToWorker: string;
}

const workerSource = `onmessage = (e) => {
  const r = { isolated: self.crossOriginIsolated === true, sharedArrayBuffer: typeof SharedArrayBuffer === "function" };
  if (e.data) { try { Atomics.add(new Int32Array(e.data.buffer), 0, 7); } catch (x) { r.error = String(x); } }
  postMessage(r);
};`;

function ask(memory: WebAssembly.Memory | null): Promise<Record<string, unknown>> {
  const url = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
  const worker = new Worker(url);
  return new Promise<Record<string, unknown>>((resolve) => {
    worker.onmessage = (e) => resolve(e.data as Record<string, unknown>);
    worker.onerror = (e) => resolve({ error: e.message });
    try {
      worker.postMessage(memory);
    } catch (error) {
      resolve({ error: String(error) });
    }
  }).finally(() => {
    worker.terminate();
    URL.revokeObjectURL(url);
  });
}

async function probeIsolation(): Promise<IsolationReport> {
  const worker = await ask(null);
  const memory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true });
  const shared = await ask(memory);
  const seen = new Int32Array(memory.buffer)[0] === 7;
  return {
    page: { isolated: crossOriginIsolated, sharedArrayBuffer: typeof SharedArrayBuffer === "function" },
    worker: { isolated: worker.isolated === true, sharedArrayBuffer: worker.sharedArrayBuffer === true },
    sharedWasmMemoryToWorker: seen ? "ok" : String(shared.error ?? "not seen by the page"),
  };
}

Object.assign(window, { probeIsolation });
