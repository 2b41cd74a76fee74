// Sharing a project between two people, each on a device of their own in the real host against
// the fake server: A invites B after comparing the fingerprint B's device shows (in its toast and in
// its Settings), B accepts and gets A's note, and after A removes B, what A writes no longer
// reaches B.
import { describe, expect, it } from "vitest";
import { By, type WebDriver } from "selenium-webdriver";
import { noteDoc } from "../../app/db/notesTestSupport";
import type { FakeServer } from "../fake-server/server";
import { hasSecretService } from "../unit/desktop/session-bus";
import { waitFor } from "./app";
import { devicesForFile, fakeServerForFile } from "./devices";
import type { Instance } from "./instance";
import { element, pressButton, routeBecomes } from "./pageInput";
import { signUp } from "./signInSteps";
import { capture } from "./screenCapture";

const dialog = "//*[@role='dialog']";
const fingerprintIn = (root: string) =>
  `return [...document.querySelectorAll("${root} [data-fingerprint-line]")].map((l) => l.textContent).join(" ");`;
const fingerprintShape = /^([0-9a-f]{4} ){7}[0-9a-f]{4}$/;

/** The code a device shows under `root` once it is loaded (the toast reads "Loading..." first). */
const codeShownBy = (device: Instance, root: string, what: string) =>
  waitFor(what, async () => {
    const text = await device.inPage<string>(fingerprintIn(root));
    return fingerprintShape.test(text) ? text : undefined;
  });

/** Opens the project's members dialog from its menu in the sidebar. */
async function openMembers(driver: WebDriver, projectId: string) {
  const row = await driver.findElement(By.css(`[data-project-id="${projectId}"]`));
  await driver.actions().contextClick(row).perform();
  const item = await waitFor("the menu", async () =>
    driver.findElement(By.xpath("//*[@role='menuitem'][contains(., 'Members')]")),
  );
  await item.click();
}

/** Types a name into the name dialog that sending or accepting opens, and saves it. */
async function giveName(device: Instance, name: string) {
  const input = await element(device, `${dialog}[contains(., 'Add your name')]//input`, "the name dialog");
  await input.sendKeys(name);
  await pressButton(device, "Save", { within: dialog });
}

/** A writes a note into the project through the page's notes store; answers its id once pushed. */
async function writeNote(a: Instance, server: FakeServer, projectId: string, text: string): Promise<string> {
  const bytes = JSON.stringify([...noteDoc({ text })]);
  const id = await a.inPage<string>(
    `return await window.__pemraSession.getNotesStore().operations
       .createNote({ crdt_doc: new Uint8Array(${bytes}), projectId: ${JSON.stringify(projectId)} });`,
  );
  await waitFor(`note ${text} at the server`, async () => (server.state.notes.has(id) ? true : undefined));
  return id;
}

const noteIdsOf = (device: Instance, projectId: string) =>
  device.inPage<string[]>(
    `const rows = await window.__pemraSession.getDb().select(
       "SELECT id FROM notes WHERE project_id = ? AND type = 'note'", [${JSON.stringify(projectId)}]);
     return rows.map((r) => r.id);`,
  );

describe.skipIf(!hasSecretService())("sharing a project between two people", () => {
  const devices = devicesForFile();
  const fake = fakeServerForFile(devices);

  it("invites after comparing fingerprints, shares the notes, and stops sharing after a removal", async () => {
    const server = fake.current;
    const a = await devices.start({ name: "a" });
    const b = await devices.start({ name: "b" });
    await signUp(a, server, "ann");
    const emailB = await signUp(b, server, "bea");
    const da = a.session.driver;

    // A makes the project and writes a note in it.
    await pressButton(a, "+ Add Project");
    await (
      await waitFor("the name field", async () => da.findElement(By.css("input[aria-label='Project name']")))
    ).sendKeys("Garden");
    await pressButton(a, "Create", { within: dialog });
    const projectId = await waitFor("the project's row", async () =>
      a
        .inPage<string | null>(
          `const row = [...document.querySelectorAll("[data-project-id]")].find((e) => e.textContent.includes("Garden"));
         return row ? row.getAttribute("data-project-id") : null;`,
        )
        .then((id) => id ?? undefined),
    );
    const firstNote = await writeNote(a, server, projectId, "Seeds to buy");

    // Members, Invite member, B's address, Look Up.
    await openMembers(da, projectId);
    await pressButton(a, "Invite member");
    // Typed through the field's own input event: the virtual keyboard may send "@" as "2".
    await waitFor("the e-mail field", async () =>
      da.findElement(By.css("input[placeholder='Email address']")),
    );
    await a.inPage(
      `const input = document.querySelector("input[placeholder='Email address']");
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(emailB)});
       input.dispatchEvent(new Event("input", { bubbles: true }));
       return null;`,
    );
    await pressButton(a, "Look Up");
    await a.waitForText("Confirm & Send");
    await capture(a, "members-confirm");
    const shownToA = await a.inPage<string>(fingerprintIn("[role='dialog']"));
    expect(shownToA).toMatch(fingerprintShape);

    // B's device shows its own code because A looked B up.
    await b.waitForText("Your verification code is:");
    expect(await codeShownBy(b, "[role='status']", "the code in B's toast")).toBe(shownToA);
    await capture(b, "fingerprint-toast");

    // B's Settings show the same code in the verification card (read from the card, not the toast).
    await pressButton(b, "Settings", { prefix: true });
    await routeBecomes(b, "/settings");
    await b.waitForText("Verification Code");
    expect(await codeShownBy(b, ".settings-fingerprint", "the code in B's Settings")).toBe(shownToA);
    await capture(b, "settings-account");
    await pressButton(b, "All Notes", { prefix: true });
    await routeBecomes(b, "/notes");

    // Sending needs A's name first.
    await pressButton(a, "Confirm & Send");
    await giveName(a, "Ann");
    await waitFor("the pending invitation", async () =>
      (await da.findElements(By.css("[data-invitation-id]"))).length === 1 ? true : undefined,
    );

    // B: Invitations 1, then accepting (with a name) loads the project under its real name.
    await b.waitForText("Invitations");
    await waitFor("the count 1", async () =>
      (await b.inPage<string>(
        `return [...document.querySelectorAll(".sidebar-row")].find((r) => r.textContent.startsWith("Invitations"))?.textContent ?? "";`,
      )) === "Invitations1"
        ? true
        : undefined,
    );
    await b.inPage(
      `window.__projectNames = [];
       new MutationObserver(() => {
         for (const row of document.querySelectorAll("[data-project-id]")) window.__projectNames.push(row.textContent);
       }).observe(document.body, { subtree: true, childList: true, characterData: true });
       return null;`,
    );
    await pressButton(b, "Invitations", { prefix: true });
    await capture(b, "invitations", "Accept");
    await pressButton(b, "Accept", { within: dialog });
    await giveName(b, "Bea");
    await waitFor("the project under its name on B", async () =>
      (await b.inPage<string[]>(`return window.__projectNames;`)).includes("Garden") ? true : undefined,
    );
    const names = await b.inPage<string[]>(`return window.__projectNames;`);
    expect(names.indexOf("Loading...")).toBeGreaterThanOrEqual(0);
    expect(names.indexOf("Loading...")).toBeLessThan(names.indexOf("Garden"));
    await waitFor("A's note on B", async () =>
      (await noteIdsOf(b, projectId)).includes(firstNote) ? true : undefined,
    );

    // A opens the members again and removes B; what A writes afterwards stays off B's device.
    await pressButton(a, "Close", { within: dialog });
    await openMembers(da, projectId);
    await waitFor("B among the members", async () =>
      (await da.findElements(By.css("[data-member-id]"))).length === 2 ? true : undefined,
    );
    await capture(a, "members");
    const userB = [...server.state.users.values()].find((u) => u.email === emailB)!.user_id;
    await da
      .findElement(By.xpath(`//*[@data-member-id='${userB}']//button[normalize-space()='Remove']`))
      .click();
    await pressButton(a, "Remove", { within: `(${dialog})[2]` });
    await waitFor("B gone from the list", async () =>
      (await da.findElements(By.css(`[data-member-id="${userB}"]`))).length === 0 ? true : undefined,
    );
    const laterNote = await writeNote(a, server, projectId, "Planted the tomatoes");
    const clock = server.state.clock;
    await b.inPage(`await window.__pemraSession.getSyncEngine().pushPending(); return null;`);
    await waitFor("B's next pull", async () =>
      (await b.inPage<number>(
        `return (await window.__pemraSession.getAccountRepo().get()).last_synced_clock;`,
      )) >= clock
        ? true
        : undefined,
    );
    expect(await noteIdsOf(b, projectId)).not.toContain(laterNote);
  }, 300_000);
});
