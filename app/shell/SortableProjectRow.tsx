// A project's entry: its colour dot and, expanded, its name on one line. The active projects'
// rows can be dragged into another place; the archived ones use the plain row.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { MouseEvent } from "react";
import type { ProjectRow } from "../db/rows";
import { ColorDot } from "../ui/markers";
import { Text } from "../ui/Text";

export interface ProjectRowProps {
  project: Pick<ProjectRow, "id" | "name" | "color">;
  collapsed: boolean;
  selected: boolean;
  /** A colour token for the name (the archived rows'). */
  color?: string;
  onPress: () => void;
  /** At the pointer's position in the window. */
  onContextMenu: (x: number, y: number) => void;
}

function rowHandlers({ onPress, onContextMenu }: Pick<ProjectRowProps, "onPress" | "onContextMenu">) {
  return {
    onClick: onPress,
    onContextMenu: (event: MouseEvent) => {
      event.preventDefault();
      onContextMenu(event.clientX, event.clientY);
    },
  };
}

function RowContent({ project, collapsed, selected, color }: ProjectRowProps) {
  return (
    <>
      <ColorDot style={{ background: project.color }} />
      {!collapsed && (
        <Text size={3} color={color} weight={selected ? 600 : 400} className="sidebar-row-label">
          {project.name}
        </Text>
      )}
    </>
  );
}

export function ProjectRowButton(props: ProjectRowProps) {
  return (
    <button
      type="button"
      className="ui-row-button sidebar-row"
      data-selected={props.selected ? "" : undefined}
      aria-current={props.selected ? "page" : undefined}
      title={props.collapsed ? props.project.name : undefined}
      {...rowHandlers(props)}
    >
      <RowContent {...props} />
    </button>
  );
}

export function SortableProjectRow(props: ProjectRowProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: props.project.id,
  });
  return (
    <button
      type="button"
      ref={setNodeRef}
      className="ui-row-button sidebar-row"
      data-selected={props.selected ? "" : undefined}
      data-project-id={props.project.id}
      aria-current={props.selected ? "page" : undefined}
      title={props.collapsed ? props.project.name : undefined}
      {...attributes}
      {...listeners}
      {...rowHandlers(props)}
      style={{
        transform: CSS.Translate.toString(transform),
        transition,
        opacity: isDragging ? 0.5 : 1,
        position: "relative",
        zIndex: isDragging ? 1 : undefined,
      }}
    >
      <RowContent {...props} />
    </button>
  );
}
