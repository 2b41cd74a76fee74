// The boot of the application layer once the page's logging is in place: build the stores, restore
// the zoom, then mount the component tree. When the stores cannot be built nothing is drawn and
// nothing is retried; the window keeps the colour the start-up script painted.
import { createRoot, type Root } from "react-dom/client";
import { errorMessage } from "../api/errors";
import { logger } from "../api/logger";
import type { AccountRepository } from "../db/accountRepository";
import { AccountRepoContext } from "../sharing/accountRepoContext";
import type { Db } from "../state/tarnlet";
import { DbProvider } from "../state/tarnlet-react";
import { readStoredZoom } from "../stores/zoom";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { monoFontFamily } from "../ui/fonts";
import { App } from "./App";
import { AppThemeProvider } from "./AppThemeProvider";
import { LanguageProvider } from "./LanguageProvider";
import { type ShellStores, ShellStoresContext } from "./shellStores";
import { applyWebviewZoom } from "./webviewZoom";

export interface BootDeps {
  /** Builds the stores of the active account (or of the sign-in screens). */
  initStore: () => Promise<unknown>;
  stateDb: Db<any>;
  stores: ShellStores;
  /** The open account's repository, for the sharing views (null while none is open). */
  accountRepo: () => AccountRepository | null;
  container: HTMLElement;
}

/** The mounted root, or undefined when the boot failed (and logged why). */
export async function bootApp(deps: BootDeps): Promise<Root | undefined> {
  try {
    document.documentElement.style.setProperty("--font-mono", monoFontFamily);
    await deps.initStore();
    await applyWebviewZoom(readStoredZoom());
    const root = createRoot(deps.container);
    root.render(
      <ShellStoresContext.Provider value={deps.stores}>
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
      </ShellStoresContext.Provider>,
    );
    return root;
  } catch (error) {
    void logger.error(`Failed to initialize store: ${errorMessage(error)}`);
    return undefined;
  }
}
