// Draws its children into the document body, outside the caller's layout.
import { Portal as PortalPrimitive } from "radix-ui";

export const Portal = PortalPrimitive.Root;
