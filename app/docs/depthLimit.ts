/**
 * Elements nested at once in a note document, the top-level element counting as one. Every
 * reader of a document walks it recursively, so the importers keep below this: the HTML import
 * flattens deeper structure into text and the document JSON reader refuses it.
 */
export const maxDocumentDepth = 100;
