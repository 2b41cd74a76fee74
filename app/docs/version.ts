/** The minimum application version this client writes into a document's `m` key. */
export const dataMinVersion = "0.5.0";
