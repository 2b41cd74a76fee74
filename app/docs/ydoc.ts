import * as Y from "yjs";

/** A stored document: its whole state as one update in the version 1 encoding. */
export type DocUpdate = Uint8Array;

/** A new document holding the update; damaged bytes throw and leave no document behind. */
export function loadDoc(update: DocUpdate): Y.Doc {
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, update);
  } catch (err) {
    doc.destroy();
    throw err;
  }
  return doc;
}

/**
 * Loads the update into a temporary document, runs `fn` on it and destroys the document
 * afterwards, also when `fn` throws or its promise rejects. Nothing else ever sees the document.
 */
export async function withDocFromUpdate<T>(
  update: DocUpdate,
  fn: (doc: Y.Doc) => T | Promise<T>,
): Promise<T> {
  const doc = loadDoc(update);
  try {
    return await fn(doc);
  } finally {
    doc.destroy();
  }
}

/** The synchronous form of {@link withDocFromUpdate}, for readers that do not await. */
export function withLoadedDoc<T>(update: DocUpdate, fn: (doc: Y.Doc) => T): T {
  const doc = loadDoc(update);
  try {
    return fn(doc);
  } finally {
    doc.destroy();
  }
}

/**
 * Loads the update, applies `change` in one document transaction and returns the whole new
 * state. The result carries the old history plus the change, so it merges with concurrent
 * versions made elsewhere.
 */
export function patchUpdate(update: DocUpdate, change: (doc: Y.Doc) => void): DocUpdate {
  return withLoadedDoc(update, (doc) => {
    doc.transact(() => change(doc));
    return Y.encodeStateAsUpdate(doc);
  });
}

/** Builds a new document with `build` and returns its whole state. */
export function createUpdate(build: (doc: Y.Doc) => void): DocUpdate {
  const doc = new Y.Doc();
  try {
    doc.transact(() => build(doc));
    return Y.encodeStateAsUpdate(doc);
  } finally {
    doc.destroy();
  }
}
