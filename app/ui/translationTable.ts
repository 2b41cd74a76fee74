// The shape of a text table: family → optional group → key → text. A second language's table
// takes the shape of the English one, so a key that one of them lacks fails type checking.
export interface TranslationTable {
  readonly [family: string]: { readonly [keyOrGroup: string]: string | { readonly [key: string]: string } };
}

/** The same nesting as `T`, with every text a plain string. */
export type TableShape<T> = { readonly [K in keyof T]: T[K] extends string ? string : TableShape<T[K]> };

/** The interface languages; "en" is also the fallback. */
export type Language = "en" | "fi";
