// Text that a paste brings, put into a plain text field after the paste event has gone: at the
// field's selection and within its maxLength, as the engine's own paste would. `onValue` gets the
// field's new value where the engine does not announce it with an input event of its own.
export function insertPastedText(
  field: HTMLTextAreaElement,
  text: string,
  onValue: (value: string) => void,
): void {
  // The engine's own insertion keeps the field's undo history; it needs the field focused.
  if (document.activeElement === field && typeof document.execCommand === "function") {
    if (document.execCommand("insertText", false, text)) return;
  }
  const start = field.selectionStart;
  const end = field.selectionEnd;
  const room = field.maxLength < 0 ? text.length : field.maxLength - (field.value.length - (end - start));
  field.setRangeText(text.slice(0, Math.max(0, room)), start, end, "end");
  onValue(field.value);
}
