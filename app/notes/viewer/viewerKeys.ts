// The attachment viewer's keys, as the commands they stand for. Escape belongs to the dialog
// primitive, which gives it to the delete confirmation while that is open.
export type ViewerCommand = "previous" | "next" | "delete" | "resetZoom" | "zoomIn" | "zoomOut" | "copy";

export interface ViewerKeyContext {
  count: number;
  canDelete: boolean;
  /** Text is selected on the page: Ctrl+C copies that instead. */
  textSelected: boolean;
}

export function viewerKeyCommand(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">,
  context: ViewerKeyContext,
): ViewerCommand | null {
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "c") {
    return context.textSelected ? null : "copy";
  }
  switch (event.key) {
    case "ArrowLeft":
      return context.count >= 2 ? "previous" : null;
    case "ArrowRight":
      return context.count >= 2 ? "next" : null;
    case "Delete":
    case "Backspace":
      return context.canDelete ? "delete" : null;
    case "0":
      return "resetZoom";
    case "+":
    case "=":
      return "zoomIn";
    case "-":
    case "_":
      return "zoomOut";
    default:
      return null;
  }
}
