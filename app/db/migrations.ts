// The texts of host/migrations, compiled into the bundle at build time.
const files = import.meta.glob<string>("../../host/migrations/*.sql", {
  query: "?raw",
  import: "default",
  eager: true,
});

export interface Migration {
  /** The file's number: 001_initial has id 1. */
  id: number;
  /** The file name without extension, as in "001_initial". */
  name: string;
  sql: string;
}

const fileName = /(?:^|\/)((\d{3})_[a-z0-9_]+)\.sql$/;

function parse(entries: Record<string, string>): Migration[] {
  return Object.keys(entries)
    .sort()
    .map((path) => {
      const match = fileName.exec(path);
      if (!match) throw new Error(`migration file name not of the form NNN_name.sql: ${path}`);
      return { id: Number(match[2]), name: match[1]!, sql: entries[path]! };
    });
}

/** Every migration, in ascending order of id. Numbers may have gaps. */
export const migrations: readonly Migration[] = parse(files);
