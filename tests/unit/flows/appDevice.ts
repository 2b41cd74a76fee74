// One device running the application's own session controller and session flows, in a module
// graph of its own (the page-wide pieces are module-wide), with its own headless host: app folder,
// databases and attachment files. Every device talks to the one shared fake server; the keychain
// entries live in the one Secret Service, so two devices of one user share that user's entry.
import { expect, vi } from "vitest";
import WebSocket from "ws";
import { startHarness, type Harness } from "../../harness";
import { API, verificationCode } from "./apiClient";

type SessionModule = typeof import("../../../app/stores/session/session");
type FlowsModule = typeof import("../../../app/stores/session/pageSessionFlows");
type CryptoModule = typeof import("../../../app/crypto");
type DocsModule = typeof import("../../../app/docs");
type ProfilesModule = typeof import("../../../app/docs/profileNotes");
type ProjectOpsModule = typeof import("../../../app/stores/features/projectsOps");
type ProjectTablesModule = typeof import("../../../app/stores/features/projectsTables");

export interface AppDevice {
  readonly name: string;
  readonly host: Harness;
  readonly session: SessionModule;
  readonly flows: FlowsModule["sessionFlows"];
  readonly crypto: CryptoModule;
  readonly docs: DocsModule;
  readonly profiles: ProfilesModule;
  readonly projectOps: ProjectOpsModule;
  readonly projectTables: ProjectTablesModule;
  close(): Promise<void>;
}

export async function openAppDevice(name: string): Promise<AppDevice> {
  vi.resetModules();
  // The engine's sockets are the page's WebSocket; Node's comes from the ws package.
  vi.stubGlobal("WebSocket", WebSocket);
  const host = await startHarness();
  (await import("../../../app/host/invoke")).setTransport(host.transport);
  const session = await import("../../../app/stores/session/session");
  session.wirePage({ apiOrigin: API });
  const { installPageTexts } = await import("../../../app/stores/page/pageTexts");
  installPageTexts((await import("../../../app/ui/pageTexts")).uiPageTexts);
  const pageFlows = await import("../../../app/stores/session/pageSessionFlows");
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
    projectOps: await import("../../../app/stores/features/projectsOps"),
    projectTables: await import("../../../app/stores/features/projectsTables"),
    async close() {
      await session.teardownStore();
      await host.close();
    },
  };
}

const patient = { timeout: 20_000, interval: 50 };

/** Registers the account through the sign-up flow; answers its user id once the engine runs. */
export async function registerOn(d: AppDevice, email: string, password: string): Promise<string> {
  const api = d.session.getApiClient();
  const pending = await d.crypto.registerWithPassword(api, { email, password });
  await d.flows.confirmRegistration({ ...pending, code: await verificationCode(pending.registrationId) });
  await vi.waitFor(() => expect(d.session.getSyncEngine()).not.toBeNull(), patient);
  return d.session.getCurrentUserId()!;
}

/** Logs the account in through the login flow and waits for the first sync to end. */
export async function logInOn(d: AppDevice, email: string, password: string): Promise<void> {
  await d.flows.loginAccount(email, password);
  await vi.waitFor(() => expect(d.session.getSyncStore().get("reconcile").phase).toBe("done"), patient);
}

/** Runs sync passes on the devices until none has local work left. */
export async function syncDevices(...ds: AppDevice[]): Promise<void> {
  for (let round = 0; round < 2; round++) {
    for (const d of ds) {
      await d.session.getSyncEngine()!.pushPending();
      await vi.waitFor(
        async () =>
          expect(await d.flows.getPendingSummary()).toEqual({ notes: 0, projects: 0, attachments: 0 }),
        patient,
      );
    }
  }
}
