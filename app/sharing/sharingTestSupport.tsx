// Test support: the invite and members dialogs on one user's device of the sync bench, with that
// device's API client, repositories and a profile store over its database. Not part of the product.
import { act, type ReactNode } from "react";
import type { User } from "../../tests/unit/sync/projectMembers";
import { projectRow } from "../stores/features/projectRowSupport";
import type { Project } from "../stores/features/projectsTables";
import type { SharingServices } from "./sharingServices";

/** The views and stores of the module graph loaded last (the device opened last). */
export async function loadSharingViews() {
  return {
    ...(await import("./InviteMemberDialog")),
    ...(await import("./MembersDialog")),
    ...(await import("./sharingServices")),
    ...(await import("../ui/profileStoreContext")),
    ...(await import("../stores/session/profileStore")),
    ...(await import("../state/tarnlet")),
    ...(await import("../state/tarnlet-react")),
    ...(await import("../stores/features/projectsFeature")),
    ...(await import("../stores/features/invitationsFeature")),
  };
}

export type SharingViews = Awaited<ReturnType<typeof loadSharingViews>>;

export function servicesOf(user: User, isLocalOnly = false): SharingServices {
  const { accountRepo, projectsRepo } = user.device.deps;
  return {
    api: () => user.device.api,
    accountRepo: () => accountRepo,
    projectsRepo: () => projectsRepo,
    currentUserId: () => user.userId,
    isLocalOnly: () => isLocalOnly,
  };
}

/** The user's profile store, loaded; with a display name when one is given. */
export async function profileOf(views: SharingViews, user: User, name?: string) {
  const { db, notesRepo, projectsRepo, accountRepo } = user.device.deps;
  const profile = views.createProfileStore(db, notesRepo, projectsRepo, accountRepo, () => user.userId);
  await profile.operations.load();
  if (name !== undefined) await profile.operations.setName(name);
  return profile;
}

export type ProfileOf = Awaited<ReturnType<typeof profileOf>>;

/** The providers the dialogs read: the state database, the profile store and the services. */
export function withProviders(
  views: SharingViews,
  parts: { profile: ProfileOf; services: SharingServices },
  node: ReactNode,
): ReactNode {
  const { DbProvider, ProfileStoreContext, SharingServicesContext, createDb, projects, invitations } = views;
  const db = createDb({ features: { projects, invitations }, onError: () => undefined });
  return (
    <DbProvider db={db}>
      <ProfileStoreContext.Provider value={parts.profile}>
        <SharingServicesContext.Provider value={parts.services}>{node}</SharingServicesContext.Provider>
      </ProfileStoreContext.Provider>
    </DbProvider>
  );
}

/** A project row as the projects feature holds it; pushed unless told otherwise. */
export function projectOf(id: string, name: string, pushed = true): Project {
  return { ...projectRow(id, name), server_pushed_at: pushed ? 1 : null, status: "saved" };
}

/** Lets the page run until `check` answers something (a hang fails with `what`). */
export async function until<T>(
  what: string,
  check: () => T | null | undefined | false | Promise<T | false>,
): Promise<T> {
  for (let i = 0; i < 1000; i++) {
    const value = await check();
    if (value) return value;
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
  }
  throw new Error(`never reached: ${what}`);
}
