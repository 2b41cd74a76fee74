// The sync engine's socket factory in the real web view: a WebSocket opened from the app's own
// scheme to the fake server, a server push arriving as bytes, a ping answered, and a send after
// close refused rather than dropped.
import { randomUUID } from "node:crypto";
import { beforeAll, describe, expect, it } from "vitest";
import { ApiClient } from "../../app/api/client";
import { decodeWire, encodeWire } from "../../app/api/wire";
import { fakeServerForFile } from "./devices";
import { registerFakeAccount } from "./fakeAccount";
import { pageSessionForFile } from "./pageSession";

interface PageResult {
  thrown?: string;
  frames?: number[][];
  sendAfterClose?: string;
  closed?: boolean;
}

describe("the WebSocket factory in the web view", () => {
  const fake = fakeServerForFile();
  const view = pageSessionForFile();
  let api: ApiClient;
  let userId: string;

  beforeAll(async () => {
    const account = await registerFakeAccount(fake.current, "ws");
    api = new ApiClient(fake.current.apiOrigin, { appVersion: "1.0.5", platform: "desktop" });
    api.setSessionToken(account.session_token);
    userId = account.user_id;
  });

  it("delivers a push and a ping's reply as bytes, and refuses a send after close", async () => {
    const { token } = await api.getWsToken();
    const url = `${fake.current.apiOrigin.replace(/^http/, "ws")}/v1/ws?token=${token}`;
    const ping = Array.from(encodeWire({ id: 1, r: { ping: {} } }));
    const noteId = randomUUID();

    // The page opens the socket and reports when it is open; the test then has the server push.
    const opened = view.session.inPage<PageResult>(
      `const socket = window.__pemraWsFactory(${JSON.stringify(url)});
       window.__wsTest = { socket, frames: [], closed: false };
       socket.onMessage((bytes) => window.__wsTest.frames.push(
         bytes instanceof Uint8Array ? Array.from(bytes) : ["not bytes", String(bytes)]));
       socket.onClose(() => { window.__wsTest.closed = true; });
       await new Promise((resolve, reject) => {
         socket.onOpen(resolve);
         socket.onClose(() => reject(new Error("closed before opening")));
       });
       return {};`,
    );
    expect(await opened).toEqual({});
    const { results } = await api.push({
      updates: [
        {
          note_id: noteId,
          encrypted_blob: new Uint8Array([9, 9]),
          owner_user_id: userId,
          project_id: undefined,
          type: undefined,
          created_at: Date.now(),
          last_seen_clock: undefined,
        },
      ],
    });
    const clock = (results[0] as { server_clock: number }).server_clock;

    const result = await view.session.inPage<PageResult>(
      `const t = window.__wsTest;
       const wait = async (check) => { for (let i = 0; i < 500 && !check(); i++) await new Promise((r) => setTimeout(r, 10)); };
       await wait(() => t.frames.length >= 1);
       t.socket.send(new Uint8Array(${JSON.stringify(ping)}));
       await wait(() => t.frames.length >= 2);
       t.socket.close();
       await wait(() => t.closed);
       let sendAfterClose = "sent";
       try { t.socket.send(new Uint8Array([1])); } catch (e) { sendAfterClose = String(e && e.message); }
       return { frames: t.frames, sendAfterClose, closed: t.closed };`,
    );
    expect(result.thrown).toBeUndefined();
    const frames = result.frames!.map((f) => decodeWire(new Uint8Array(f)));
    expect(frames).toEqual([
      { type: "sync", server_clock: clock },
      { id: 1, r: { ok: {} } },
    ]);
    expect(result.closed).toBe(true);
    expect(result.sendAfterClose).toBe("WebSocket is not open");
  });
});
