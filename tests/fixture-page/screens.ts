// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { buildFixturePage, launchChromium, openFixture, removeFixturePage } from "./browser";
import { screensLanguage, shown } from "./screensLanguage";

interface Screen {
  /** The picture's name; the fixture's own when there is no `fixture`. */
  name: string;
  fixture?: string;
  /** What a user does before the picture is taken: opening cards, rows, plans, typing. */
  prepare?: (page: Page) => Promise<void>;
}

const openCard = (page: Page) => page.click(".settings-card-toggle");

const lookUp = async (page: Page, email: string) => {
  await page.getByPlaceholder(shown("Email address")).fill(email);
  await page.getByRole("button", { name: shown("Look Up") }).click();
};
const pickContact = (nth: number) => async (page: Page) => {
  await page.locator("[data-verified-contacts] button").nth(nth).click();
  await page.getByRole("button", { name: shown("Confirm & Send") }).waitFor();
};
const memberAction = (label: string) => (page: Page) =>
  page.locator("[data-member-id]").nth(1).getByRole("button", { name: label }).click();

/** The invite dialog in each step and mode, the members dialog as owner and member, both confirmations. */
const membersScreens: Screen[] = [
  { name: "invite-email", fixture: "invite-dialog" },
  {
    name: "invite-email-error",
    fixture: "invite-dialog",
    prepare: async (page) => {
      await lookUp(page, "nobody");
      await page.getByRole("alert").waitFor();
    },
  },
  {
    name: "invite-verify-manual",
    fixture: "invite-dialog",
    prepare: async (page) => {
      await lookUp(page, "lena@example.com");
      await page.getByRole("button", { name: shown("Confirm & Send") }).waitFor();
    },
  },
  { name: "invite-verify-trusted", fixture: "invite-dialog", prepare: pickContact(0) },
  { name: "invite-verify-changed", fixture: "invite-dialog", prepare: pickContact(1) },
  {
    name: "invite-sending",
    fixture: "invite-dialog",
    prepare: async (page) => {
      await pickContact(0)(page);
      await page.getByRole("button", { name: shown("Confirm & Send") }).click();
      await page.getByText(shown("Sending invitation...")).waitFor();
    },
  },
  { name: "members-owner" },
  { name: "members-member" },
  { name: "members-remove-confirm", fixture: "members-owner", prepare: memberAction(shown("Remove")) },
  { name: "members-transfer-confirm", fixture: "members-owner", prepare: memberAction(shown("Make owner")) },
];

async function fillSignUp(page: Page, email: string, password: string, confirmation: string) {
  await page.getByLabel(shown("Email")).fill(email);
  await page.getByLabel(shown("Password"), { exact: true }).fill(password);
  await page.getByLabel(shown("Confirm password")).fill(confirmation);
  await page.getByRole("button", { name: shown("Sign up") }).click();
}

const screens: Screen[] = [
  { name: "shared-pieces" },
  { name: "confirm-dialog" },
  { name: "display-name-dialog" },
  { name: "key-verification-banner" },
  { name: "key-verification-dialog" },
  { name: "verify-contact-dialog" },
  { name: "verification-toast" },
  { name: "note-editor" },
  { name: "note-formats" },
  { name: "tag-popup-below" },
  { name: "tag-popup-above" },
  { name: "tag-popup-composer" },
  { name: "note-edit-mode" },
  { name: "feed-bottom" },
  { name: "feed-middle" },
  { name: "feed-jump" },
  { name: "invitations-dialog" },
  { name: "invitations-dialog-unknown" },
  { name: "ready-gate" },
  { name: "first-screen" },
  {
    name: "login-error",
    fixture: "first-screen",
    prepare: async (page) => {
      await page.getByLabel(shown("Email")).fill("ann@example.com");
      await page.getByLabel(shown("Password")).fill("not the password");
      await page.getByRole("button", { name: shown("Log in") }).click();
      await page.getByRole("alert").waitFor();
    },
  },
  {
    name: "register-error",
    fixture: "register",
    prepare: async (page) => {
      await fillSignUp(page, "ann@example.com", "abc", "abd");
      await page.getByRole("alert").waitFor();
    },
  },
  {
    name: "register-code",
    fixture: "register",
    prepare: async (page) => {
      await fillSignUp(page, "ann@example.com", "correct horse", "correct horse");
      await page.getByLabel(shown("Verification code")).waitFor({ timeout: 60_000 });
      await page.getByLabel(shown("Verification code")).fill("123456");
    },
  },
  { name: "syncing" },
  { name: "frame-banners" },
  { name: "sync-error-toast" },
  { name: "sync-progress-badge" },
  { name: "connection-offline" },
  { name: "connection-degraded" },
  { name: "release-notes-dialog" },
  { name: "bug-report-edit" },
  { name: "bug-report-review" },
  { name: "sidebar" },
  { name: "sidebar-collapsed" },
  { name: "sidebar-context-menu" },
  { name: "sidebar-create-dialog" },
  { name: "sidebar-leave-confirm" },
  { name: "import-dialog" },
  { name: "logout-confirm" },
  { name: "change-password-dialog" },
  { name: "delete-account-blocked" },
  { name: "delete-account-ready" },
  { name: "sessions-panel", prepare: openCard },
  { name: "about-panel" },
  { name: "licenses-list", prepare: openCard },
  { name: "attachment-viewer" },
  { name: "move-dialog" },
  { name: "note-debug-view" },
  { name: "reminder-dialog" },
  {
    name: "reminder-dialog-past",
    fixture: "reminder-dialog",
    prepare: (page) =>
      page
        .locator("[role=dialog] input")
        .fill(screensLanguage === "fi" ? "6.1.2020 klo 9.00" : "1/6/2020, 9:00 AM"),
  },
  { name: "reminders-panel" },
  { name: "tag-overlay" },
  {
    name: "dev-tools",
    prepare: async (page) => {
      await page.locator("[data-sql] button", { hasText: "Plan" }).nth(1).click();
      await page.waitForSelector("[data-plan-box] .ui-mono-2");
      await page.locator("[data-request-id] button").nth(1).click();
    },
  },
  { name: "composer-empty" },
  { name: "composer-filled", prepare: (page) => page.getByRole("button", { name: "Work" }).click() },
  { name: "composer-disabled" },
  { name: "note-cards" },
  {
    name: "note-cards-menu",
    fixture: "note-cards",
    prepare: async (page) => {
      await page.locator(`[data-note-id="badges"] [aria-label="${shown("Note actions")}"]`).click();
      await page.locator(".note-card-menu").waitFor();
    },
  },
  {
    name: "note-card-edit",
    fixture: "note-cards",
    prepare: async (page) => {
      await page.locator('[data-note-id="plain"]').click({ button: "right", position: { x: 300, y: 30 } });
      await page.locator(".note-menu-item", { hasText: shown("Edit") }).click();
      await page.locator(".inline-note-editor .ProseMirror").waitFor();
    },
  },
  ...membersScreens,
];

/** Committed previews: the light picture of a fixture at half size, under docs/screens/. */
const previews: Record<string, string> = {
  "shared-pieces": "shared-pieces-small.png",
  "key-verification-dialog": "key-verification-small.png",
  "note-formats": "editor-small.png",
  "invitations-dialog": "invitations-small.png",
  "tag-popup-below": "tag-popup-small.png",
  "feed-middle": "feed-small.png",
  "first-screen": "login-small.png",
  "import-dialog": "import-small.png",
  sidebar: "sidebar-small.png",
  "bug-report-review": "bug-report-small.png",
  "release-notes-dialog": "release-notes-small.png",
  "note-cards": "note-cards-small.png",
  "attachment-viewer": "viewer-small.png",
  "members-owner": "members-small.png",
};

/** Waits until the fixture has drawn what it loads after mounting (the toast's fingerprint). */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction((text) => !document.body.textContent?.includes(text), shown("Loading..."), {
    timeout: 5000,
  });
}

async function open(browser: Browser, screen: Screen, scheme: "light" | "dark", scale = 1): Promise<Page> {
  const page = await openFixture(
    browser,
    { fixture: screen.fixture ?? screen.name, scheme, lang: screensLanguage },
    scale,
  );
  await settled(page);
  await screen.prepare?.(page);
  return page;
}

/** The top left of the page down to the first card's far corner, with the same margin around it. */
async function shootCard(browser: Browser, screen: Screen, file: string): Promise<void> {
  const page = await open(browser, screen, "light");
  const box = (await page.locator(".settings-card").first().boundingBox())!;
  await page.screenshot({
    path: file,
    clip: { x: 0, y: 0, width: box.x * 2 + box.width, height: box.y * 2 + box.height },
  });
  await page.close();
}

/** The composer with its chips and thumbnails, at half size: the foot of the page, from a little above the chips. */
async function shootComposer(browser: Browser, file: string): Promise<void> {
  const page = await open(browser, { name: "composer-filled" }, "light", 0.5);
  const box = (await page.locator(".composer").boundingBox())!;
  const top = box.y - 24;
  await page.screenshot({ path: file, clip: { x: 0, y: top, width: 1024, height: 768 - top } });
  await page.close();
}

export async function takeScreens(outDir: string): Promise<string[]> {
  await buildFixturePage();
  await mkdir(outDir, { recursive: true });
  const browser = await launchChromium();
  const written: string[] = [];
  const shoot = async (screen: Screen, scheme: "light" | "dark", file: string, scale?: number) => {
    const page = await open(browser, screen, scheme, scale);
    await page.screenshot({ path: file });
    await page.close();
    written.push(file);
  };
  try {
    for (const screen of screens) {
      for (const scheme of ["light", "dark"] as const) {
        await shoot(screen, scheme, path.join(outDir, `${screen.name}-${scheme}.png`));
      }
    }
    // The half-size previews are kept in English only.
    if (screensLanguage !== "en") return written;
    for (const [fixture, file] of Object.entries(previews)) {
      await shoot({ name: fixture }, "light", path.join(outDir, file), 0.5);
    }
    const sessions = path.join(outDir, "sessions-panel-small.png");
    await shootCard(
      browser,
      screens.find((s) => s.name === "sessions-panel")!,
      sessions,
    );
    written.push(sessions);
    const composer = path.join(outDir, "composer-small.png");
    await shootComposer(browser, composer);
    written.push(composer);
  } finally {
    await browser.close();
    removeFixturePage();
  }
  return written;
}
