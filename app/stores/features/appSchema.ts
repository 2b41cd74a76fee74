// The schema every table of the reactive state database is declared with. The state database
// requires one per table and checks that it hands the row back unchanged; the rows are built by
// the application itself, so this one accepts every value as it is.
import type { StandardSchemaV1 } from "../../state/tarnlet";

export const appSchema: StandardSchemaV1<unknown, any> = Object.freeze({
  "~standard": Object.freeze({
    version: 1 as const,
    vendor: "qira",
    validate: (value: unknown) => ({ value }),
  }),
});

/** `appSchema` typed for a table of rows `R`, so the table's indexes are still inferred. */
export function appSchemaOf<R extends object>(): StandardSchemaV1<unknown, R> {
  return appSchema as StandardSchemaV1<unknown, R>;
}
