// What the invite and members dialogs reach beyond the profile store: the server calls, the open
// account's repositories and who is signed in. The page's own come from the session controller;
// a test or the fixture page provides others.
import { createContext, useContext } from "react";
import type { ApiClient } from "../api/client";
import type { ProjectsRepository } from "../db/projectsRepository";
import {
  getAccountRepo,
  getApiClient,
  getCurrentUserId,
  getNotesStore,
  getProjectsRepo,
} from "../stores/session/sessionState";
import type { SeedAccountRepository } from "../stores/device/keypairSeed";

export type SharingApi = Pick<
  ApiClient,
  | "lookupUser"
  | "sendVerificationNudge"
  | "createInvitation"
  | "getProjectMembers"
  | "transferProjectOwner"
  | "removeMember"
  | "deleteInvitation"
>;

export interface SharingServices {
  api: () => SharingApi;
  /** Null while no account is open. */
  accountRepo: () => SeedAccountRepository | null;
  projectsRepo: () => Pick<ProjectsRepository, "getById">;
  currentUserId: () => string | undefined;
  /** The open account is a local notebook (no server account). */
  isLocalOnly: () => boolean;
}

export const pageSharingServices: SharingServices = {
  api: getApiClient,
  accountRepo: getAccountRepo,
  projectsRepo: getProjectsRepo,
  currentUserId: getCurrentUserId,
  isLocalOnly: () => getNotesStore().get("isLocalOnly"),
};

export const SharingServicesContext = createContext<SharingServices>(pageSharingServices);

export function useSharingServices(): SharingServices {
  return useContext(SharingServicesContext);
}
