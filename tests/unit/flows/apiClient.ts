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
    const res = await createHostFetch((cmd, args) => host.invoke(cmd, args))(`${API}/__test/ping`, {
      signal: AbortSignal.timeout(5000),
    });
    return res.status === 200 && (await res.text()).includes("pemra");
  } catch {
    return false;
  }
}

// node:http sends a DELETE body without a length (so the server never reads it) unless told one.
function withContentLength(inner: InvokeFn): InvokeFn {
  return (cmd, args) => {
    const config = (
      args as { clientConfig?: { headers: [string, string][]; data: ArrayLike<number> | null } }
    )?.clientConfig;
    if (cmd === "plugin:http|fetch" && config?.data) {
      config.headers = [...config.headers, ["Content-Length", String(config.data.length)]];
    }
    return inner(cmd, args);
  };
}

/** The invoke function to fetch with, and a close for the harness it may have started. */
export async function apiInvoke(): Promise<{ invoke: InvokeFn; via: string; close: () => Promise<unknown> }> {
  ownFakeServer();
  if (existsSync(harnessPath())) {
    const host = await startHarness();
    if (await hostCanFetch(host)) {
      return { invoke: (cmd, args) => host.invoke(cmd, args), via: "real host", close: () => host.close() };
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
