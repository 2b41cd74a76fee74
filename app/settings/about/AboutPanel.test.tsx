// @vitest-environment happy-dom
// The about panel and the release notes; the chat room opens through the host's opener, whose
// test seam writes the address to a file instead of starting a browser.
import { randomUUID } from "node:crypto";
import { readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it, vi } from "vitest";
import { invoke } from "../../host/invoke";
import { releaseNotesUpTo } from "../../stores/page/releaseNotes";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { harnessForFile } from "../../../tests/harness";
import { AboutPanel } from "./AboutPanel";
import { ReleaseNotesList } from "../../shell/ReleaseNotesList";

const openerLog = path.join(tmpdir(), `pemra-opener-${randomUUID()}.log`);
harnessForFile({ env: { PEMRA_TEST_OPENER_LOG: openerLog } });
afterAll(() => rmSync(openerLog, { force: true }));
const { render } = uiTestSetup();

const buttonTexts = () => [...document.querySelectorAll("button")].map((b) => b.textContent);
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((b) => b.textContent === label)!;

describe("AboutPanel", () => {
  it("shows the version and its buttons; the chat room opens through the host", async () => {
    const onShowReleaseNotes = vi.fn();
    const onReportBug = vi.fn();
    const onOpenUrl = (url: string) => void invoke("plugin:opener|open_url", { url });
    await render(
      <AboutPanel
        version="1.0.5"
        onShowReleaseNotes={onShowReleaseNotes}
        onOpenUrl={onOpenUrl}
        onReportBug={onReportBug}
      />,
    );
    expect(document.querySelector(".settings-card-header")!.textContent).toBe("About1.0.5");
    expect(buttonTexts()).toEqual(["What's New", "Report a bug", "Join the chat on Matrix"]);
    await click(button("What's New"));
    await click(button("Report a bug"));
    expect(onShowReleaseNotes).toHaveBeenCalledOnce();
    expect(onReportBug).toHaveBeenCalledOnce();
    await click(button("Join the chat on Matrix"));
    await vi.waitFor(() =>
      expect(readFileSync(openerLog, "utf8")).toBe("https://chat.test.invalid/#/room\n"),
    );
  });

  it("offers no bug report without its handler", async () => {
    await render(<AboutPanel version="1.0.5" onShowReleaseNotes={() => {}} onOpenUrl={() => {}} />);
    expect(buttonTexts()).toEqual(["What's New", "Join the chat on Matrix"]);
  });
});

describe("ReleaseNotesList", () => {
  it("shows each version's heading over its bullet rows, in the given order", async () => {
    await render(<ReleaseNotesList notes={releaseNotesUpTo("1.0.4")} />);
    const notes = [...document.querySelectorAll(".release-note")];
    expect(notes.map((n) => n.firstElementChild!.textContent)).toEqual([
      "Version 1.0.4",
      "Version 1.0.3",
      "Version 1.0.2",
      "Version 1.0.1",
      "Version 1.0.0",
    ]);
    const items = [...notes[1]!.querySelectorAll(".release-item")].map((i) => i.textContent);
    expect(items).toHaveLength(4);
    expect(items[0]).toBe("\u2022Added swipe actions to notes");
  });

  it("says so when there are none", async () => {
    await render(<ReleaseNotesList notes={[]} />);
    expect(document.body.textContent).toBe("No release notes to show.");
  });
});
