// The invitations feature's part in an account's life: its storage is bound when the account
// opens, its list loaded when the sync engine starts or the server reports a change, and it is
// unbound and reset at teardown. The feature is not part of the state database yet, so each step
// does nothing until it is.
import type { ApiClient } from "../api/client";
import type {
  AccountRepository,
  DbAdapter,
  InvitationsRepository,
  NotesRepository,
  ProjectsRepository,
} from "../db";

export interface InvitationStorage {
  db: DbAdapter;
  invitationsRepo: InvitationsRepository;
  accountRepo: AccountRepository;
  projectsRepo: ProjectsRepository;
  notesRepo: NotesRepository;
  api: ApiClient;
  /** An invitation was accepted: push, and reload the profile. */
  onAccepted: () => void;
}

export interface InvitationsBinding {
  bind(storage: InvitationStorage): void;
  load(): void;
  unbindAndReset(): void;
}

export const invitationsBinding: InvitationsBinding = {
  bind: () => {},
  load: () => {},
  unbindAndReset: () => {},
};
