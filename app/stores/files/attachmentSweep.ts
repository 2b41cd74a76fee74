// The attachments folder at account open. A crash between writing a new note's files and
// committing the note leaves files no row names, and a crash during a write leaves the host's
// temporary file of it (".<id>.tmp-" and six letters); both may hold a picture in the clear. The
// folder is listed before anything of the account can write to it, so every name listed is from
// before this opening; once the first screen is up, the listed files that no row names and the
// listed temporary files are removed, and how many is logged. Nothing else is ever touched: only
// regular files, named as an attachment or as a temporary file of one.
import { errorMessage } from "../../api/errors";
import { isUuid } from "../../api/ids";
import { logger } from "../../host/logger";
import type { AttachmentsRepository } from "../../db";
import { invoke } from "../../host/invoke";

interface FolderEntry {
  name: string;
  isFile: boolean;
}

/** The host's name for the temporary file of an atomic write of `<id>`. */
const temporaryName = /^\.(.+)\.tmp-[A-Za-z0-9]{6}$/;

export interface AttachmentSweep {
  /** Settles once the folder is listed: nothing of the account may write to it before. */
  readonly listed: Promise<void>;
  /**
   * Removes what the listing found that no row of `repo` names, and the temporary files (once;
   * later calls answer the same run). Never rejects.
   */
  run(repo: AttachmentsRepository): Promise<void>;
  /** Settles when no removal is under way (the database may close then). */
  settled(): Promise<void>;
}

async function listFiles(dir: string): Promise<string[]> {
  if (!(await invoke<boolean>("plugin:fs|exists", { path: dir }))) return [];
  const entries = await invoke<FolderEntry[]>("plugin:fs|read_dir", { path: dir });
  return entries.filter((e) => e.isFile).map((e) => e.name);
}

async function removeFiles(dir: string, names: readonly string[]): Promise<number> {
  let removed = 0;
  for (const name of names) {
    try {
      await invoke("plugin:fs|remove", { path: `${dir}/${name}` });
      removed++;
    } catch (error) {
      void logger.warn(`attachments.sweep: ${name} not removed: ${errorMessage(error)}`);
    }
  }
  return removed;
}

async function sweep(dir: string, repo: AttachmentsRepository, names: readonly string[]): Promise<void> {
  const temporary = names.filter((n) => isUuid(temporaryName.exec(n)?.[1]));
  const named = names.filter((n) => isUuid(n));
  let orphans = 0;
  if (named.length > 0) {
    const known = new Set(await repo.listAllIds());
    const astray = named.filter((n) => !known.has(n));
    if (astray.length > 0) {
      // Checked again and removed while the database queue is held: a row that a pull adds
      // meanwhile comes after, and its download after that.
      orphans = await repo.db.transaction(async (tx) => {
        const bound = repo.withTx(tx);
        const gone: string[] = [];
        for (const id of astray) if (!(await bound.existsById(id))) gone.push(id);
        return removeFiles(dir, gone);
      });
    }
  }
  const temporaries = await removeFiles(dir, temporary);
  if (orphans + temporaries > 0) {
    void logger.info(
      `attachments.sweep: removed ${orphans} files no attachment names and ${temporaries} temporary files`,
    );
  }
}

/** Lists `dir` now, for a later `run`. */
export function startAttachmentSweep(dir: string): AttachmentSweep {
  const names = listFiles(dir);
  let running: Promise<void> | undefined;
  const run = (repo: AttachmentsRepository): Promise<void> =>
    (running ??= names
      .then((listed) => sweep(dir, repo, listed))
      .catch((error: unknown) => void logger.warn(`attachments.sweep: ${errorMessage(error)}`)));
  return {
    listed: names.then(
      () => undefined,
      () => undefined,
    ),
    run,
    settled: () => running ?? Promise.resolve(),
  };
}
