// What the session flows use of the session controller: its operations, and the parts of the
// account that is open at the moment of asking. The controller hands itself to the flows as this
// record, so that the flows build on it while the controller knows nothing of them.
import type { ApiClient } from "../../api/client";
import type { AccountRepository, DbAdapter, ProjectsRepository } from "../../db";
import type { SyncEngine } from "../../sync/engine";
import type { GuideContent } from "../features/guideContent";
import type { Keychain } from "../device/keychain";
import type { NotesStore } from "../notes/notesStore";
import type { ProfileStore } from "./profileStore";
import type { RegistryFile } from "../device/registryFile";
import type { SerialRunner } from "./serialRunner";

/** The open account's parts; each is absent while nothing of its kind is built. */
export interface OpenAccountParts {
  accountRepo: AccountRepository | null;
  keychain: Keychain | null;
  registryFile: RegistryFile | null;
  notesStore: NotesStore | null;
  db: DbAdapter | null;
  profileStore: ProfileStore | null;
  projectsRepo: ProjectsRepository | null;
  currentUserId: string | undefined;
  attachmentsDir: string | null;
  syncEngine: SyncEngine | null;
}

export interface SessionControl {
  /** The page's one API client. */
  readonly api: ApiClient;
  /** The page's application events. */
  readonly events: { loggedOut(): unknown; setStoreReady(ready: boolean): unknown };
  /** Read afresh at every step: a switch of account replaces them all. */
  parts(): OpenAccountParts;
  switchToAccount(userId: string): Promise<unknown>;
  teardownStore(deleteDb?: boolean): Promise<void>;
  initStore(userId?: string): Promise<unknown>;
  startSyncEngine(): unknown;
  /** Queues the guide in the page's state database. */
  queueGuide(guide: GuideContent): void;
}

/** What every flow shares: the controller, the page-wide revocation flag and the account queue. */
export interface FlowContext {
  readonly control: SessionControl;
  /** While set, reported revocations are ignored. */
  revocationHandled: boolean;
  /**
   * Runs the flows that close or open an account one at a time: a sign-in pressed while a logout
   * still tears the old account down would otherwise open its account into a closing database.
   */
  readonly oneAtATime: SerialRunner;
}
