import { applyProjectOrder } from "./projectOrder";
import { textOrNull } from "./noteMeta";
import { createUpdate, patchUpdate, withLoadedDoc, type DocUpdate } from "./ydoc";

export interface ProfileData {
  name: string;
  projectOrder: string[];
}

export interface ProfileChanges {
  name?: string;
  projectOrder?: readonly string[];
}

export function createProfileDoc(options: ProfileChanges = {}): DocUpdate {
  return createUpdate((doc) => {
    if (options.name !== undefined) doc.getMap<unknown>("profile").set("name", options.name);
    if (options.projectOrder && options.projectOrder.length > 0) {
      doc.getArray<string>("projectOrder").insert(0, [...options.projectOrder]);
    }
  });
}

export function readProfile(update: DocUpdate): ProfileData {
  return withLoadedDoc(update, (doc) => ({
    name: textOrNull(doc.getMap<unknown>("profile").get("name")) ?? "",
    projectOrder: doc.getArray<string>("projectOrder").toArray(),
  }));
}

export function patchProfile(update: DocUpdate, changes: ProfileChanges): DocUpdate {
  return patchUpdate(update, (doc) => {
    if (changes.name !== undefined) doc.getMap<unknown>("profile").set("name", changes.name);
    if (changes.projectOrder !== undefined) {
      applyProjectOrder(doc.getArray<string>("projectOrder"), changes.projectOrder);
    }
  });
}
