// The page's text tables, handed in by the page's wiring: the stores start them in the user's
// language and take their translator and the guide's texts from them, without depending on the
// screens' folder that holds the tables.
import { setTranslator, type Translator } from "./translate";

export type Language = "en" | "fi";

export type GuideKey =
  | "projectName"
  | "welcome"
  | "tasks"
  | "swipe"
  | "projects"
  | "projectsLocal"
  | "search"
  | "archive"
  | "backupLocal";

/** The guide's texts by key, in one language. */
export type GuideTexts = Readonly<Record<GuideKey, string>>;

export interface PageTexts {
  /** Starts the tables in `language`, or switches them; resolves when its texts are active. */
  start(language: Language): Promise<void>;
  /** The translator the stores' texts go through once the tables are started. */
  translate: Translator;
  /** The onboarding guide's texts in the active language. */
  guide(): GuideTexts;
}

let installed: PageTexts | undefined;

/** Installs the page's texts; part of the page wiring. */
export function installPageTexts(texts: PageTexts): void {
  installed = texts;
}

/** Starts the installed tables in `language` and routes the stores' texts through them. */
export async function startPageTexts(language: Language): Promise<void> {
  if (!installed) return;
  await installed.start(language);
  setTranslator(installed.translate);
}

/** The guide's texts from the installed tables. */
export function pageGuideTexts(): GuideTexts {
  if (!installed) throw new Error("the page's texts are not installed, so the guide has no texts");
  return installed.guide();
}
