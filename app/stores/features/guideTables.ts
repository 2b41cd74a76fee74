// The tables of the guide feature: the guide being played, and where its notes are created.
import { table } from "../../state/tarnlet";
import { appSchemaOf } from "./appSchema";
import type { GuideContent } from "./guideContent";

export type GuideStatus = "queued" | "projectPending" | "playing" | "done" | "failed";

export interface GuideAdded {
  noteId: string;
  /** Epoch ms. */
  at: number;
}

export interface GuideRow {
  id: "current";
  guide: GuideContent;
  status: GuideStatus;
  projectId: string | null;
  /** In the order added. */
  added: readonly GuideAdded[];
  intervalMs: number;
}

export interface GuideStorage {
  /** Creates a note and gives its id. */
  createNote: (note: { crdt_doc: Uint8Array; projectId: string }) => PromiseLike<string>;
}

export interface GuideStorageRow {
  id: "current";
  storage: GuideStorage;
}

export const GUIDE = "current" as const;
export const guideIntervalMs = 500;
export const guideJustAddedMs = 2000;

export const guideTable = table(appSchemaOf<GuideRow>(), { key: "id" });
export const guideStorageTable = table(appSchemaOf<GuideStorageRow>(), { key: "id" });
