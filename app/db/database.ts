import { addRowShape } from "../host/rowsCodec";
import { markStartup } from "../host/startupMarks";
import { removeFile, resolveAppConfigDir, sqlClose, sqlExecute, sqlLoad } from "./commands";
import { logger } from "../host/logger";
import { feedRowShape, noteRowShape } from "./noteRowShape";
import { OuterAdapter } from "./outerAdapter";
import { SerialQueue } from "./queue";
import { runMigrations } from "./runMigrations";
import { describeError } from "./transaction";
import type { DbAdapter } from "./types";

// One database is open at a time, for the life of the page.
let openAdapter: OuterAdapter | undefined;
// Set once the SQL plugin has loaded the file, even when a later step of the open failed.
let openFileName: string | undefined;

// Opening, closing and deleting run one after another, so that two opens of
// one file give one load and a close never races an open.
const lifecycle = new SerialQueue();

/**
 * Opens `fileName` in the application configuration directory (creating it
 * when missing), sets the WAL journal and runs the migrations. Opening the
 * open file again returns the same adapter; opening another file closes the
 * open one first.
 */
export function openDatabase(fileName = "qira.db"): Promise<DbAdapter> {
  return lifecycle.run(async () => {
    assertPlainFileName(fileName);
    if (openAdapter && openFileName === fileName) return openAdapter;
    if (openAdapter) await close();
    // The rows the repositories read most, made whole by the decoder (rowsCodec.ts).
    addRowShape(noteRowShape);
    addRowShape(feedRowShape);
    const handle = await sqlLoad(`sqlite:${fileName}`);
    markStartup("database loaded");
    // Recorded before the next steps, so a failed open can still be closed or deleted.
    openFileName = fileName;
    await sqlExecute(handle, "PRAGMA journal_mode = WAL;", []);
    markStartup("journal set");
    await runMigrations(handle);
    markStartup("migrations checked");
    openAdapter = new OuterAdapter(handle, fileName);
    return openAdapter;
  });
}

/**
 * Closes the open database and forgets it. Work already queued on its adapter
 * finishes first, so nothing a caller started is lost. Must not be awaited
 * from inside a transaction of that adapter: the transaction would wait for
 * the close and the close for the transaction.
 */
export function closeDatabase(): Promise<void> {
  return lifecycle.run(close);
}

/** Closes the open database, then removes its file and its "-wal" and "-shm" files. */
export function deleteDatabase(): Promise<void> {
  return lifecycle.run(async () => {
    const fileName = openFileName;
    await close();
    if (fileName === undefined) return;
    const dir = await resolveAppConfigDir();
    for (const name of [fileName, `${fileName}-wal`, `${fileName}-shm`]) {
      try {
        await removeFile(`${dir}/${name}`);
      } catch (err) {
        // A missing "-wal" or "-shm" is normal; anything else may leave data behind.
        if (!isNotFound(err))
          logger.warn(`db.deleteDatabase: could not remove ${name}: ${describeError(err)}`);
      }
    }
  });
}

async function close(): Promise<void> {
  await openAdapter?.drain();
  if (openFileName !== undefined) await sqlClose();
  openAdapter = undefined;
  openFileName = undefined;
}

// The name becomes part of the paths that are loaded and later removed, so it
// must stay a plain name inside the configuration directory.
function assertPlainFileName(fileName: string): void {
  if (fileName === "" || fileName === "." || fileName === ".." || /[/\\\0]/.test(fileName)) {
    throw new Error(`invalid database file name: ${JSON.stringify(fileName)}`);
  }
}

function isNotFound(err: unknown): boolean {
  return /no such file|not found|ENOENT|os error 2\b/i.test(describeError(err));
}
