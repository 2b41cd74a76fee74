import "./styles.css";
import { invoke } from "../host/invoke";
import { installLinkClickListener } from "../host/link-clicks";
import { installHostNotification } from "../host/notification";
import { readLogRing } from "../settings/logRing";
import { installPageLogging } from "../stores/pageLogging";
import { installPolicyViolationLog } from "../host/policy-violations";
import { installSessionFlows, sessionFlows } from "../stores/pageSessionFlows";
import * as session from "../stores/session";
import type { UpdateFlow } from "../stores/updateFlow";
import { wsFactory } from "../stores/wsFactory";
import { apiOrigin } from "./apiOrigin";

// Before anything else logs: every line from here on reaches the host log and the ring.
installPageLogging();
installPolicyViolationLog();
installLinkClickListener();
// Reminders raise their notifications through the host.
void installHostNotification(window as { Notification?: unknown });
// The API client, the password derivation and the reactions of the application events.
session.wirePage({ apiOrigin });
// Log-in, logout, revocation and the other moves between session states.
installSessionFlows();

// A first boot: paint, ask the host one harmless question and show its answer.
async function boot(): Promise<void> {
  const root = document.getElementById("root");
  if (!root) return;
  const title = document.createElement("div");
  title.className = "boot-title";
  title.textContent = "Pemra";
  const status = document.createElement("div");
  status.id = "boot-status";
  status.textContent = "Connecting to the host…";
  root.append(title, status);
  try {
    const version = await invoke<string>("plugin:app|version");
    status.textContent = `Host answered: version ${version}`;
    status.dataset.state = "ok";
  } catch (e) {
    status.textContent = `Host call failed: ${e instanceof Error ? e.message : String(e)}`;
    status.dataset.state = "error";
  }
}

declare global {
  interface Window {
    __pemraTestSeams?: boolean;
    __pemraInvoke?: typeof invoke;
    __pemraReadLogRing?: typeof readLogRing;
    __pemraUpdateFlow?: UpdateFlow;
    __pemraWsFactory?: typeof wsFactory;
    __pemraSession?: typeof session;
    __pemraSessionFlows?: typeof sessionFlows;
  }
}

// End-to-end tests drive the page's own invoke(), read the log ring, run the update flow, open
// the sync engine's sockets and reach the session controller (the host sets the flag only in test
// mode).
if (window.__pemraTestSeams) {
  window.__pemraInvoke = invoke;
  window.__pemraReadLogRing = readLogRing;
  window.__pemraUpdateFlow = session.getUpdateFlow();
  window.__pemraWsFactory = wsFactory;
  window.__pemraSession = session;
  window.__pemraSessionFlows = sessionFlows;
}

void boot();
