// One counter for the whole page load, whatever database a transaction is for:
// the host keys open transactions by this id alone. Closing a database does not
// reset it.
let lastTxId = 0;

export function nextTxId(): number {
  lastTxId += 1;
  return lastTxId;
}
