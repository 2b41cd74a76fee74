// @vitest-environment happy-dom
import { noteProjector } from "../docs";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { logger } from "../host/logger";
import { AccountRepository } from "../db/accountRepository";
import { closeDatabase, openDatabase } from "../db/database";
import { NotesRepository } from "../db/notesRepository";
import { ProjectsRepository } from "../db/projectsRepository";
import { dbHostForFile } from "../db/testHost";
import { readProfile } from "../docs/profile";
import { createProfileStore } from "../stores/session/profileStore";
import { DisplayNameDialog } from "./DisplayNameDialog";
import { ProfileStoreContext } from "./profileStoreContext";
import { click, press, type, uiTestSetup } from "./uiTestSupport";

const { freshFile } = dbHostForFile();
const { render } = uiTestSetup();
afterEach(() => closeDatabase());

const user = "u-me";

async function show(currentName: string, failing = false) {
  const db = await openDatabase(freshFile());
  const notes = new NotesRepository(db, noteProjector);
  const store = createProfileStore(db, notes, new ProjectsRepository(db), new AccountRepository(db), () => {
    if (failing) throw new Error("no session");
    return user;
  });
  const onClose = vi.fn();
  await render(
    <ProfileStoreContext.Provider value={store}>
      <DisplayNameDialog currentName={currentName} title="Add your name" onClose={onClose} />
    </ProfileStoreContext.Provider>,
  );
  const field = document.querySelector<HTMLInputElement>('[role="dialog"] input')!;
  const [cancel, save] = [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')];
  return { notes, store, onClose, field, cancel: cancel!, save: save! };
}

/** Waits, through act, until the store's save has reached the host and come back. */
async function until(done: () => boolean): Promise<void> {
  for (const started = Date.now(); !done();) {
    if (Date.now() - started > 20_000) throw new Error("condition not reached");
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  }
}

/** A pause for asserting that nothing happens. */
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 300)));

describe("DisplayNameDialog over the profile store", () => {
  it("opens focused on the field without auto-correction, with the prompt and the given title", async () => {
    const { field, cancel, save } = await show("Old");
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe("Old");
    expect([field.getAttribute("autocorrect"), field.getAttribute("spellcheck")]).toEqual(["off", "false"]);
    expect(field.placeholder).toBe("Your name");
    expect(document.querySelector('[role="dialog"]')!.textContent).toContain(
      "Add your nameThis is the name people see when you share projects with them.",
    );
    expect([cancel.textContent, save.textContent]).toEqual(["Cancel", "Save"]);
  });

  it("keeps Save disabled and ignores Enter while only spaces are typed", async () => {
    const { field, save, store, onClose } = await show("");
    expect(save.disabled).toBe(true);
    await type(field, "   ");
    expect(save.disabled).toBe(true);
    await press("Enter", field);
    await settle();
    expect(onClose).not.toHaveBeenCalled();
    expect(store.get("state").name).toBe("");
  });

  it.each([
    ["Enter", async (field: HTMLInputElement) => press("Enter", field)],
    ["Save", async (_field: HTMLInputElement, save: HTMLButtonElement) => click(save)],
  ])("%s stores the trimmed name in the profile note, then closes", async (_how, submit) => {
    const { field, save, notes, store, onClose } = await show("");
    await type(field, "  Ann  ");
    expect(save.disabled).toBe(false);
    await submit(field, save);
    await until(() => onClose.mock.calls.length > 0);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(store.get("state").name).toBe("Ann");
    expect(readProfile((await notes.getProfileNote(user, null))!.crdt_doc).name).toBe("Ann");
  });

  it("stays open and logs when the save fails; Escape and Cancel close", async () => {
    const errors = vi.spyOn(logger, "error").mockImplementation(() => undefined);
    const { field, save, cancel, onClose } = await show("Ann", true);
    await click(save);
    await until(() => errors.mock.calls.length > 0 && !save.disabled);
    expect(onClose).not.toHaveBeenCalled();
    expect(errors.mock.calls).toEqual([["display name save failed: no session"]]);
    expect(save.disabled).toBe(false);
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    await press("Escape", field);
    await click(cancel);
    expect(onClose).toHaveBeenCalledTimes(2);
    errors.mockRestore();
  });
});
