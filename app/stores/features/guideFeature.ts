// The guide feature of the state database: its tables, operations and effects in one record.
import { feature } from "../../state/tarnlet";
import { addGuideNote, awaitGuideProject } from "./guideEffects";
import {
  bindGuideStorage,
  guideFailed,
  guideNoteAdded,
  guideProjectSaved,
  queueGuide,
  resetGuide,
  startGuide,
  unbindGuideStorage,
} from "./guideOps";
import { guideStorageTable, guideTable } from "./guideTables";

export const guide = feature({
  tables: { guide: guideTable, storage: guideStorageTable },
  ops: {
    queueGuide,
    startGuide,
    guideProjectSaved,
    guideNoteAdded,
    guideFailed,
    bindGuideStorage,
    unbindGuideStorage,
    resetGuide,
  },
  effects: { awaitGuideProject, addGuideNote },
});
