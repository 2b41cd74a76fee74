// The onboarding guide's project and sample notes, in the active language.
import { pageGuideTexts, type GuideKey } from "../page/pageTexts";

export const guideProjectColor = "#8b5cf6";

export interface GuideNote {
  markdown: string;
  isTask: boolean;
}

export interface GuideContent {
  projectName: string;
  projectColor: string;
  notes: readonly GuideNote[];
}

/** Six notes for a server account; a local notebook gets its own projects note and a seventh. */
export function buildGuideContent(options: { localNotebook?: boolean } = {}): GuideContent {
  const local = options.localNotebook === true;
  const texts = pageGuideTexts();
  const text = (key: GuideKey): string => texts[key];
  const notes: GuideNote[] = [
    { markdown: text("welcome"), isTask: false },
    { markdown: text("tasks"), isTask: true },
    { markdown: text("swipe"), isTask: false },
    { markdown: text(local ? "projectsLocal" : "projects"), isTask: false },
    { markdown: text("search"), isTask: false },
    { markdown: text("archive"), isTask: false },
  ];
  if (local) notes.push({ markdown: text("backupLocal"), isTask: true });
  return { projectName: text("projectName"), projectColor: guideProjectColor, notes };
}
