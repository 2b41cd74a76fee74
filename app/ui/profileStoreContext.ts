// Hands the signed-in account's profile store to the pieces that change the profile (the display
// name dialog) without threading it through every screen between.
import { createContext, useContext } from "react";
import type { ProfileStore } from "../stores/session/profileStore";

export const ProfileStoreContext = createContext<ProfileStore | null>(null);

export function useProfileStore(): ProfileStore {
  const store = useContext(ProfileStoreContext);
  if (!store) throw new Error("useProfileStore outside a ProfileStoreContext provider");
  return store;
}
