// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { projectRow } from "../../stores/features/projectRowSupport";
import { projects } from "../../stores/features/projectsFeature";
import { projectsLoaded } from "../../stores/features/projectsOps";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { MoveToProjectDialog } from "./MoveToProjectDialog";
import { NoteServicesContext, type NoteServices } from "../noteServices";

const { render } = uiTestSetup();

async function show(projectId: string | null, names: string[]) {
  const db = createDb({ features: { projects } });
  db.run(projectsLoaded, {
    rows: names.map((name, i) => ({ ...projectRow(`p${i}`, name), created_at: i })),
    order: [],
  });
  const moveNote = vi.fn(() => ({ promise: Promise.resolve() }));
  const onClose = vi.fn();
  const services = { notes: () => ({ operations: { moveNote } }) } as unknown as NoteServices;
  await render(
    <NoteServicesContext value={services}>
      <DbProvider db={db}>
        <MoveToProjectDialog note={{ id: "n1", project_id: projectId }} onClose={onClose} />
      </DbProvider>
    </NoteServicesContext>,
  );
  const buttons = () => [...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")];
  return { moveNote, onClose, buttons };
}

describe("MoveToProjectDialog", () => {
  it("moves a project note to Personal and closes at once", async () => {
    const { moveNote, onClose, buttons } = await show("p0", ["Work", "Home"]);
    expect(buttons().map((b) => b.textContent)).toEqual(["Personal", "Home", "Cancel"]);
    await click(buttons()[0]!);
    expect(moveNote).toHaveBeenCalledWith({ id: "n1", targetProjectId: null });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("tells a personal note without projects that there is nowhere to go", async () => {
    const { buttons } = await show(null, []);
    expect(document.querySelector("[role=dialog]")!.textContent).toContain("No other projects to move to.");
    expect(buttons().map((b) => b.textContent)).toEqual(["Cancel"]);
  });
});
