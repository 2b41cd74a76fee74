import "./styles.css";
import "../ui/uiStyles";
import { invoke } from "../host/invoke";
import { markStartup } from "../host/startupMarks";
import { installLinkClickListener } from "../host/link-clicks";
import { installHostNotification } from "../host/notification";
import { readLogRing } from "../host/logRing";
import { openSourcePackages } from "../settings/about/openSourcePackages";
import { registerShippedPackages } from "../settings/about/shippedPackages";
import { getKeyVerificationStore } from "../sharing/keyVerificationStore";
import { installPageLogging } from "../stores/page/pageLogging";
import { installPolicyViolationLog } from "../host/policy-violations";
import { installSessionFlows, sessionFlows } from "../stores/session/pageSessionFlows";
import { installPageTexts } from "../stores/page/pageTexts";
import * as session from "../stores/session/session";
import type { UpdateFlow } from "../stores/page/updateFlow";
import { wsFactory } from "../stores/session/wsFactory";
import { uiPageTexts } from "../ui/pageTexts";
import { apiOrigin } from "./apiOrigin";
import { bootApp } from "./boot";
import { prepareFirstScreen } from "./firstFeed";
import { pageShellStores } from "./pageShellStores";
import { setVersionWorkerFactory } from "../sync/pull/versionWorkerPort";
import { startWebVersionWorker } from "../sync/pull/webVersionWorker";

markStartup("script");
// Before anything else logs: every line from here on reaches the host log and the ring.
installPageLogging();
installPolicyViolationLog();
installLinkClickListener();
// Reminders raise their notifications through the host.
void installHostNotification(window as { Notification?: unknown });
// The API client, the password derivation and the reactions of the application events.
session.wirePage({ apiOrigin });
// The text tables the stores start in the user's language, and the guide notes' texts.
installPageTexts(uiPageTexts);
// Log-in, logout, revocation and the other moves between session states.
installSessionFlows();
// The key verification store listens from the start, so that what the first sync reports is kept
// until the views that show it mount.
getKeyVerificationStore();
// The licence list this build found in its bundle, for the settings screen.
registerShippedPackages(openSourcePackages);
// A large sync opens and merges the pulled notes in workers beside the page.
setVersionWorkerFactory(startWebVersionWorker, navigator.hardwareConcurrency);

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

const container = document.getElementById("root");
if (container) {
  const stores = pageShellStores();
  void bootApp({
    initStore: () => session.initStore(),
    loadFirstScreen: () =>
      prepareFirstScreen(stores, session.stateDb, {
        hash: location.hash,
        replace: (hash) => history.replaceState(history.state, "", hash),
      }),
    stateDb: session.stateDb,
    stores,
    signIn: {
      loginAccount: sessionFlows.loginAccount,
      createLocalNotebook: sessionFlows.createLocalNotebook,
      getLocalNotebookKeys: sessionFlows.getLocalNotebookKeys,
      confirmRegistration: sessionFlows.confirmRegistration,
      api: session.getApiClient,
    },
    accountRepo: session.getAccountRepo,
    container,
  });
}
