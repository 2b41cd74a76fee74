// An API client on the fake server, through the real host's HTTP commands when the host has them,
// else through node:http standing in for them.
import { existsSync } from "node:fs";
import { ApiClient } from "../../../app/api/client";
import { createHostFetch, type InvokeFn } from "../../../app/api/host-fetch";
import { ownFakeServer } from "../../fake-server/own";
import type { LoggedRequest } from "../../fake-server/server";
import { harnessPath, startHarness, type Harness } from "../../harness";
import { nodeHttpInvoke } from "../api/node-http-invoke";

export const API = "http://127.0.0.1:3000";

async function hostCanFetch(host: Harness): Promise<boolean> {
  try {
    const res = await createHostFetch((cmd, args, options) => host.invoke(cmd, args, options))(`${API}/__test/ping`, {
      signal: AbortSignal.timeout(5000),
    });
    return res.status === 200 && (await res.text()).includes("pemra");
  } catch {
    return false;
  }
}

// node:http sends a DELETE body without a length (so the server never reads it) unless told one.
function withContentLength(inner: InvokeFn): InvokeFn {
  return (cmd, args, options) => {
    // A body comes raw, with the rest of the config in a header.
    const header = options?.headers?.["client-config"];
    if (cmd === "plugin:http|fetch" && header !== undefined && args instanceof Uint8Array) {
      const config = JSON.parse(decodeURIComponent(header)) as { headers: [string, string][] };
      config.headers = [...config.headers, ["Content-Length", String(args.length)]];
      const headers = { ...options!.headers, "client-config": encodeURIComponent(JSON.stringify(config)) };
      return inner(cmd, args, { ...options, headers });
    }
    return inner(cmd, args, options);
  };
}

/** The invoke function to fetch with, and a close for the harness it may have started. */
export async function apiInvoke(): Promise<{ invoke: InvokeFn; via: string; close: () => Promise<unknown> }> {
  ownFakeServer();
  if (existsSync(harnessPath())) {
    const host = await startHarness();
    if (await hostCanFetch(host)) {
      return { invoke: (cmd, args, options) => host.invoke(cmd, args, options), via: "real host", close: () => host.close() };
    }
    await host.close();
  }
  return { invoke: withContentLength(nodeHttpInvoke().invoke), via: "node:http", close: async () => {} };
}

export function clientOn(invoke: InvokeFn, token?: string): ApiClient {
  return new ApiClient(API, {
    fetch: createHostFetch(invoke),
    appVersion: "1.0.5",
    platform: "desktop",
    sessionToken: token,
  });
}

/** What the fake server saw: requests whose URL or bearer token contains the text. */
export async function serverSaw(contains: string): Promise<LoggedRequest[]> {
  const res = await fetch(`${API}/__test/requests?contains=${encodeURIComponent(contains)}`);
  return (await res.json()) as LoggedRequest[];
}

export async function verificationCode(registrationId: string): Promise<string> {
  const res = await fetch(`${API}/__test/verification-code?registration_id=${registrationId}`);
  return ((await res.json()) as { code: string }).code;
}
