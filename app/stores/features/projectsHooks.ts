// Live views of the projects feature for the screens.
import { useQuery } from "../../state/tarnlet-react";
import { CURRENT, projectOrderTable, projectViewTable, type ProjectView } from "./projectsTables";

const defaultView: ProjectView = Object.freeze({ showArchived: false });
const noIds: readonly string[] = Object.freeze([]);

/** The current view (selection and archived switch), or its default. */
export function useProjectView(): ProjectView {
  return useQuery(projectViewTable.get(CURRENT)) ?? defaultView;
}

/** The display order's ids, or none. */
export function useProjectOrder(): readonly string[] {
  return useQuery(projectOrderTable.get(CURRENT))?.ids ?? noIds;
}
