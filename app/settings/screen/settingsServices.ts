// What the settings screen reaches beyond the frame's stores: the Data card's account parts, the
// session's account actions, the running sync engine, the host's URL opener and the licence list.
// The page's own by default; tests and the fixture page hand in theirs through the context.
import { createContext, useContext } from "react";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { invoke } from "../../host/invoke";
import { getSyncEngine } from "../../stores/session/sessionState";
import { pageAccountActions, type AccountActions } from "../account/accountActions";
import type { DataCardDeps } from "../data/dataCardStore";
import type { PackageLicense } from "../about/packageLicense";
import { pageDataCardDeps } from "../data/pageDataCard";
import type { RefreshDeps } from "./settingsScreenStore";
import { shippedPackages } from "../about/shippedPackages";

export interface SettingsServices {
  dataCard: DataCardDeps;
  accountActions: AccountActions;
  engine: RefreshDeps["engine"];
  openUrl: (url: string) => void;
  packages: () => readonly PackageLicense[];
}

export const pageSettingsServices: SettingsServices = {
  dataCard: pageDataCardDeps,
  accountActions: pageAccountActions,
  engine: getSyncEngine,
  openUrl: (url) => {
    invoke("plugin:opener|open_url", { url }).catch((err: unknown) => {
      void logger.error(`open url failed: ${errorMessage(err)}`);
    });
  },
  packages: shippedPackages,
};

export const SettingsServicesContext = createContext<SettingsServices>(pageSettingsServices);

export const useSettingsServices = () => useContext(SettingsServicesContext);
