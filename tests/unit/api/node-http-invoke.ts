// The host's five HTTP commands played by node:http: a stand-in for the host in the host-fetch
// wrapper's tests against the fake server. The same tests run through the real host when it has
// these commands (host-http.test.ts).
import { Agent, request, type ClientRequest, type IncomingMessage } from "node:http";
import type { InvokeOptions } from "../../../app/host/invoke";

interface Pending {
  config: { method: string; url: string; headers: [string, string][]; data: Uint8Array | number[] | null };
  req?: ClientRequest;
}

interface Body {
  res: IncomingMessage;
  chunks: Buffer[];
  ended: boolean;
  error?: Error;
  wake?: () => void;
}

// Connections are kept between requests, as the host keeps them, but never idle long enough for
// the server to close one (Node's server does after 5 s): a request sent on a connection the
// server is closing at that moment fails with "socket hang up".
const agent = new Agent({ keepAlive: true, timeout: 2_000 });

export function nodeHttpInvoke() {
  let next = 1;
  const requests = new Map<number, Pending>();
  const bodies = new Map<number, Body>();
  const commands: string[] = [];

  async function invoke(cmd: string, args?: any, options?: InvokeOptions): Promise<unknown> {
    commands.push(cmd);
    switch (cmd) {
      case "plugin:http|fetch": {
        const rid = next++;
        // A body comes raw, with the rest of the config in a header.
        const header = options?.headers?.["client-config"];
        const config =
          header === undefined
            ? args.clientConfig
            : { ...(JSON.parse(decodeURIComponent(header)) as Pending["config"]), data: args as Uint8Array };
        requests.set(rid, { config });
        return rid;
      }
      case "plugin:http|fetch_send": {
        const pending = requests.get(args.rid);
        if (!pending) throw new Error("unknown request");
        const { method, url, headers, data } = pending.config;
        return new Promise((resolve, reject) => {
          const req = request(url, { method, headers: Object.fromEntries(headers), agent }, (res) => {
            const rid = next++;
            const body: Body = { res, chunks: [], ended: false };
            bodies.set(rid, body);
            res.on("data", (c: Buffer) => {
              body.chunks.push(c);
              body.wake?.();
            });
            res.on("end", () => {
              body.ended = true;
              body.wake?.();
            });
            res.on("error", (e) => {
              body.error = e;
              body.wake?.();
            });
            requests.delete(args.rid);
            resolve({
              status: res.statusCode,
              statusText: res.statusMessage ?? "",
              url,
              headers: Object.entries(res.headers).map(([k, v]) => [k, String(v)]),
              rid,
            });
          });
          pending.req = req;
          req.on("error", reject);
          req.end(data ? Buffer.from(data) : undefined);
        });
      }
      case "plugin:http|fetch_read_body": {
        const body = bodies.get(args.rid);
        if (!body) throw new Error("unknown body");
        while (body.chunks.length === 0 && !body.ended && !body.error) {
          await new Promise<void>((r) => (body.wake = r));
        }
        if (body.error) throw body.error;
        const chunk = body.chunks.shift();
        // Bytes, as the host answers them.
        if (chunk) {
          const out = new Uint8Array(chunk.length + 1);
          out.set(chunk);
          return out;
        }
        bodies.delete(args.rid);
        return new Uint8Array([1]);
      }
      case "plugin:http|fetch_cancel": {
        requests.get(args.rid)?.req?.destroy(new Error("cancelled"));
        requests.delete(args.rid);
        return null;
      }
      case "plugin:http|fetch_cancel_body": {
        bodies.get(args.rid)?.res.destroy();
        bodies.delete(args.rid);
        return null;
      }
      default:
        throw new Error(`unknown command: ${cmd}`);
    }
  }
  return { invoke, commands };
}
