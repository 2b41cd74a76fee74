// Checks a Finnish table against the English one. The lookup falls back to English silently, so a
// key, placeholder or tag that one table lacks would only show as a wrong text on some screen;
// this lists every such difference instead. An empty list means the tables agree.
import type { TranslationTable } from "./translationTable";

/** The keys that come as a "_one" and an "_other" text, chosen by the count. */
export const pluralBases: readonly string[] = [
  "settings.data.projectCount",
  "settings.data.noteCount",
  "settings.data.attachmentCount",
  "settings.logout.unpushedWarning",
  "notes.count",
  "filter.archiveConfirm",
  "keyVerification.ownerBannerTitle",
  "attachments.count",
  "storage.notes",
];

/** Texts the Finnish table must hold as they stand: the initials of the Finnish words, and the
 * cooldown's seconds with a space. */
const finnishFixed: Readonly<Record<string, string>> = {
  "sidebar.allNotesShort": "K",
  "sidebar.remindersShort": "M",
  "sidebar.personalShort": "H",
  "sidebar.settingsShort": "A",
  "auth.resendCooldown": "{{seconds}} s",
};

/** The language names are each written in their own language in every table. */
const languageNames: Readonly<Record<string, string>> = {
  "settings.language.english": "English",
  "settings.language.finnish": "Suomi",
};

/** The table's texts by dotted key, in the table's order. */
export function flattenTable(table: TranslationTable): [string, string][] {
  const rows: [string, string][] = [];
  const walk = (node: unknown, path: string) => {
    if (typeof node === "string") {
      rows.push([path, node]);
    } else if (node !== null && typeof node === "object") {
      for (const [name, child] of Object.entries(node)) walk(child, path === "" ? name : `${path}.${name}`);
    } else {
      rows.push([path, String(node)]);
    }
  };
  walk(table, "");
  return rows;
}

function placeholders(text: string): string[] {
  return [...new Set([...text.matchAll(/\{\{\s*([^}]*?)\s*\}\}/g)].map((m) => m[1] ?? ""))].sort();
}

/** The placeholders inside each "<b>" … "</b>" pair, or null when the tags do not pair up. */
function boldPairs(text: string): string[] | null {
  const pairs: string[] = [];
  let rest = text;
  for (;;) {
    const open = rest.indexOf("<b>");
    const close = rest.indexOf("</b>");
    if (open < 0 && close < 0) break;
    if (open < 0 || close < open) return null;
    const inner = rest.slice(open + 3, close);
    if (inner.includes("<b>")) return null;
    pairs.push(placeholders(inner).join(","));
    rest = rest.slice(close + 4);
  }
  return pairs.sort();
}

function hasOtherTags(text: string): boolean {
  return /<\/?[a-zA-Z][^>]*>/.test(text.replace(/<\/?b>/g, ""));
}

function checkOwnRules(name: string, rows: Map<string, string>, problems: string[]) {
  for (const [key, text] of rows) {
    if (text.trim() === "") problems.push(`${name} ${key}: empty text`);
    if (hasOtherTags(text)) problems.push(`${name} ${key}: markup other than <b>`);
  }
  for (const base of pluralBases) {
    for (const form of ["_one", "_other"]) {
      if (!rows.has(base + form)) problems.push(`${name} ${base}: no ${form} form`);
    }
    if (rows.has(base)) problems.push(`${name} ${base}: a plural base must not have a text of its own`);
  }
  for (const key of rows.keys()) {
    const base = key.replace(/_(one|other)$/, "");
    if (base !== key && !pluralBases.includes(base)) problems.push(`${name} ${key}: not a known plural base`);
  }
  for (const [key, text] of Object.entries(languageNames)) {
    if (rows.get(key) !== text) problems.push(`${name} ${key}: must be "${text}"`);
  }
}

/** Every difference between the English table and the Finnish one, and every broken rule. */
export function checkTableParity(en: TranslationTable, fi: TranslationTable): string[] {
  const problems: string[] = [];
  const enRows = flattenTable(en);
  const fiRows = flattenTable(fi);
  const enMap = new Map(enRows);
  const fiMap = new Map(fiRows);

  for (const [key] of enRows) if (!fiMap.has(key)) problems.push(`fi ${key}: missing`);
  for (const [key] of fiRows) if (!enMap.has(key)) problems.push(`fi ${key}: not in the English table`);
  const enOrder = enRows.map(([key]) => key).filter((key) => fiMap.has(key));
  const fiOrder = fiRows.map(([key]) => key).filter((key) => enMap.has(key));
  const firstOutOfOrder = enOrder.findIndex((key, i) => fiOrder[i] !== key);
  if (firstOutOfOrder >= 0)
    problems.push(
      `fi ${fiOrder[firstOutOfOrder]}: out of order (English has ${enOrder[firstOutOfOrder]} here)`,
    );

  for (const [key, enText] of enRows) {
    const fiText = fiMap.get(key);
    if (fiText === undefined) continue;
    const enNames = placeholders(enText).join(", ");
    const fiNames = placeholders(fiText).join(", ");
    if (enNames !== fiNames) problems.push(`fi ${key}: placeholders {${fiNames}}, English has {${enNames}}`);
    const enBold = boldPairs(enText);
    const fiBold = boldPairs(fiText);
    if (enBold === null) problems.push(`en ${key}: unpaired <b> tags`);
    if (fiBold === null) problems.push(`fi ${key}: unpaired <b> tags`);
    if (enBold !== null && fiBold !== null && enBold.join("|") !== fiBold.join("|")) {
      problems.push(`fi ${key}: <b> pairs differ from English`);
    }
  }

  checkOwnRules("en", enMap, problems);
  checkOwnRules("fi", fiMap, problems);
  for (const [key, text] of Object.entries(finnishFixed)) {
    if (fiMap.get(key) !== text) problems.push(`fi ${key}: must be "${text}"`);
  }
  return problems;
}
