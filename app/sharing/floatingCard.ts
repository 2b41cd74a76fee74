// The place of the cards that float over the whole window: 16 px from the top, above everything,
// the dropdowns included.
import type { CSSProperties } from "react";

export const floatingCardStyle: CSSProperties = {
  position: "fixed",
  top: 16,
  zIndex: "calc(var(--zDropdown) + 1)",
  boxSizing: "border-box",
};
