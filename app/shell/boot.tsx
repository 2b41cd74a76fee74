// The boot of the application layer once the page's logging is in place: build the stores, restore
// the zoom and read the first screen's feed together, then mount the component tree. What the
// session starts beyond the first screen waits until that tree has been drawn. When the stores
// cannot be built nothing is drawn and nothing is retried; the window keeps the colour the
// start-up script painted.
import { createRoot, type Root } from "react-dom/client";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { markStartup } from "../host/startupMarks";
import type { AccountRepository } from "../db/accountRepository";
import { AccountRepoContext } from "../sharing/accountRepoContext";
import type { Db } from "../state/tarnlet";
import { DbProvider } from "../state/tarnlet-react";
import {
  afterFirstScreen,
  firstScreenShown,
  firstScreenShownAfter,
  holdUntilFirstScreen,
} from "../stores/session/firstScreen";
import { readStoredZoom } from "../stores/device/zoom";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { monoFontFamily, sansFamily } from "../ui/fonts";
import { measureFamilyList, rememberedFamilyList } from "../ui/rememberedFamilies";
import { App } from "./App";
import { AppThemeProvider } from "./AppThemeProvider";
import { LanguageProvider } from "./LanguageProvider";
import { type ShellStores, ShellStoresContext } from "./shellStores";
import { SignInContext, type SignInFlows } from "./signInContext";
import { applyWebviewZoom } from "./webviewZoom";

export interface BootDeps {
  /** Builds the stores of the active account (or of the sign-in screens). */
  initStore: () => Promise<unknown>;
  /**
   * Reads what the first screen shows, before it is drawn; true when that screen reports itself
   * drawn (`firstScreenShown`). A failure leaves the reading to the screen.
   */
  loadFirstScreen?: () => Promise<boolean>;
  stateDb: Db<any>;
  stores: ShellStores;
  /** What the sign-in screens call. */
  signIn: SignInFlows;
  /** The open account's repository, for the sharing views (null while none is open). */
  accountRepo: () => AccountRepository | null;
  container: HTMLElement;
}

const firstScreenLimitMs = 3000;

/** The mounted root, or undefined when the boot failed (and logged why). */
export async function bootApp(deps: BootDeps): Promise<Root | undefined> {
  holdUntilFirstScreen();
  try {
    const rootStyle = document.documentElement.style;
    rootStyle.setProperty("--font-mono", monoFontFamily);
    const opened = deps.initStore();
    // While the account's first commands are under way: the text styles' family list from its
    // first family this machine has, in place before anything is drawn with it. The list the last
    // start measured is measured again once the first screen is up, for the next start.
    const remembered = rememberedFamilyList(sansFamily);
    const sans = remembered ?? measureFamilyList(sansFamily);
    rootStyle.setProperty("--font-body", sans);
    rootStyle.setProperty("--font-heading", sans);
    if (remembered !== undefined)
      void afterFirstScreen().then(() => setTimeout(() => measureFamilyList(sansFamily), 0));
    await opened;
    const firstScreen = (deps.loadFirstScreen?.() ?? Promise.resolve(false)).catch((error: unknown) => {
      void logger.warn(`boot: the first screen's feed was not read ahead: ${errorMessage(error)}`);
      return false;
    });
    const [, reportsItself] = await Promise.all([applyWebviewZoom(readStoredZoom()), firstScreen]);
    markStartup("zoom restored");
    const root = createRoot(deps.container);
    root.render(
      <ShellStoresContext.Provider value={deps.stores}>
        <SignInContext.Provider value={deps.signIn}>
          <AccountRepoContext.Provider value={deps.accountRepo}>
            <DbProvider db={deps.stateDb}>
              <AppThemeProvider>
                <LanguageProvider>
                  <ErrorBoundary>
                    <App />
                  </ErrorBoundary>
                </LanguageProvider>
              </AppThemeProvider>
            </DbProvider>
          </AccountRepoContext.Provider>
        </SignInContext.Provider>
      </ShellStoresContext.Provider>,
    );
    markStartup("render started");
    if (!reportsItself) firstScreenShownAfter(1);
    // Whatever the first screen does, the session's later work is held no longer than this.
    setTimeout(firstScreenShown, firstScreenLimitMs);
    return root;
  } catch (error) {
    void logger.error(`Failed to initialize store: ${errorMessage(error)}`);
    firstScreenShown();
    return undefined;
  }
}
