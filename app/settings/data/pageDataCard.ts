// The Data card over the page's open account: its database, repositories and attachments folder,
// and the refresh after an import.
import { requestPush } from "../../stores/session/sessionRun";
import {
  getAttachmentsDir,
  getAttachmentsRepo,
  getCurrentUserId,
  getDb,
  getProjectsRepo,
  refreshFeedsAndCounts,
} from "../../stores/session/session";
import { stateDb } from "../../stores/features/stateDb";
import type { DataCardDeps } from "./dataCardStore";

export const pageDataCardDeps: DataCardDeps = {
  parts: () => ({
    db: getDb(),
    projectsRepo: getProjectsRepo(),
    attachmentsRepo: getAttachmentsRepo(),
    attachmentsDir: getAttachmentsDir(),
    userId: getCurrentUserId(),
  }),
  async afterImport() {
    stateDb.ops.projects.loadProjects();
    await refreshFeedsAndCounts();
    requestPush();
  },
};
