// Text that leaves its box: an element drawn with text of its own whose content is wider or taller
// than the element while nothing cuts it (no hidden overflow, no ellipsis), as a label too long for
// its button runs into the next one. Answers "<text>: <how far>" for each, in document order.
export const textOutsideBoxes = `
  const found = [];
  for (const el of document.body.querySelectorAll("*")) {
    const style = getComputedStyle(el);
    if (style.display === "inline" || style.display === "contents" || style.visibility !== "visible") continue;
    if (el.getClientRects().length === 0) continue;
    const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== "");
    if (!own) continue;
    const wide = style.overflowX === "visible" ? el.scrollWidth - el.clientWidth : 0;
    const tall = style.overflowY === "visible" ? el.scrollHeight - el.clientHeight : 0;
    if (wide > 1 || tall > 1) found.push(el.textContent.trim().slice(0, 40) + ": " + Math.max(wide, tall) + " px");
  }
  return found;`;
