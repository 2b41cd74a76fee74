// The active projects in the user's order. A press that moves 5 px becomes a drag (a shorter
// one stays a click); dropping on another row stores the new order.
import {
  closestCenter,
  type CollisionDetection,
  DndContext,
  type DragEndEvent,
  PointerSensor,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { arrayMove, SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import type { Project } from "../stores/features/projectsTables";
import { SortableProjectRow } from "./SortableProjectRow";

export interface ActiveProjectListProps {
  projects: readonly Project[];
  collapsed: boolean;
  isSelected: (id: string) => boolean;
  onPress: (id: string) => void;
  onContextMenu: (project: Project, x: number, y: number) => void;
  onReorder: (ids: string[]) => void;
}

/** The ids with the dragged one moved to the target's place; null when nothing moves. */
export function reorderedIds(
  ids: readonly string[],
  activeId: string,
  overId: string | null,
): string[] | null {
  if (overId === null || overId === activeId) return null;
  const from = ids.indexOf(activeId);
  const to = ids.indexOf(overId);
  if (from < 0 || to < 0) return null;
  return arrayMove([...ids], from, to);
}

/** The closest row by centre, but none while the dragged row's centre lies outside the rows. */
export const closestRowInList: CollisionDetection = (args) => {
  const rects = [...args.droppableRects.values()];
  if (rects.length === 0) return [];
  const { left, top, width, height } = args.collisionRect;
  const x = left + width / 2;
  const y = top + height / 2;
  const inside =
    x >= Math.min(...rects.map((r) => r.left)) &&
    x <= Math.max(...rects.map((r) => r.right)) &&
    y >= Math.min(...rects.map((r) => r.top)) &&
    y <= Math.max(...rects.map((r) => r.bottom));
  return inside ? closestCenter(args) : [];
};

export function ActiveProjectList({
  projects,
  collapsed,
  isSelected,
  onPress,
  onContextMenu,
  onReorder,
}: ActiveProjectListProps) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 5 } }));
  // With no project there is nothing to drag: the drag machinery (its measuring, listeners and
  // announcements) waits for the first one.
  if (projects.length === 0) return null;
  const ids = projects.map((p) => p.id);
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const next = reorderedIds(ids, String(active.id), over === null ? null : String(over.id));
    if (next !== null) onReorder(next);
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestRowInList} onDragEnd={onDragEnd}>
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        {projects.map((project) => (
          <SortableProjectRow
            key={project.id}
            project={project}
            collapsed={collapsed}
            selected={isSelected(project.id)}
            onPress={() => onPress(project.id)}
            onContextMenu={(x, y) => onContextMenu(project, x, y)}
          />
        ))}
      </SortableContext>
    </DndContext>
  );
}
