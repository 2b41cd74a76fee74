// One device running the application's own session controller and session flows, in a module
// graph of its own (the page-wide pieces are module-wide), with its own headless host: app folder,
// databases and attachment files. Every device talks to the one shared fake server; the keychain
// entries live in the one Secret Service, so two devices of one user share that user's entry.
import { vi } from "vitest";
import WebSocket from "ws";
import { startHarness, type Harness } from "../../harness";
import { API } from "./apiClient";

type SessionModule = typeof import("../../../app/stores/session");
type FlowsModule = typeof import("../../../app/stores/pageSessionFlows");
type CryptoModule = typeof import("../../../app/crypto");
type DocsModule = typeof import("../../../app/docs");
type ProfilesModule = typeof import("../../../app/docs/profileNotes");
type ProjectOpsModule = typeof import("../../../app/stores/projectsOps");

export interface AppDevice {
  readonly name: string;
  readonly host: Harness;
  readonly session: SessionModule;
  readonly flows: FlowsModule["sessionFlows"];
  readonly crypto: CryptoModule;
  readonly docs: DocsModule;
  readonly profiles: ProfilesModule;
  readonly projectOps: ProjectOpsModule;
  close(): Promise<void>;
}

export async function openAppDevice(name: string): Promise<AppDevice> {
  vi.resetModules();
  // The engine's sockets are the page's WebSocket; Node's comes from the ws package.
  vi.stubGlobal("WebSocket", WebSocket);
  const host = await startHarness();
  (await import("../../../app/host/invoke")).setTransport(host.transport);
  const session = await import("../../../app/stores/session");
  session.wirePage({ apiOrigin: API });
  const pageFlows = await import("../../../app/stores/pageSessionFlows");
  pageFlows.installSessionFlows();
  // After the wiring, which installs the real derivation: the accounts here need no real cost.
  (await import("../sync/device")).installCheapArgon2();
  await session.initStore();
  return {
    name,
    host,
    session,
    flows: pageFlows.sessionFlows,
    crypto: await import("../../../app/crypto"),
    docs: await import("../../../app/docs"),
    profiles: await import("../../../app/docs/profileNotes"),
    projectOps: await import("../../../app/stores/projectsOps"),
    async close() {
      await session.teardownStore();
      await host.close();
    },
  };
}
