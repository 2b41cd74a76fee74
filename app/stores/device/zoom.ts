// The window's zoom steps. Values between steps are kept as they are; zooming in or out moves to
// the neighbouring step.
import { readViewValue, zoomStorageKey } from "./viewStorage";

export const zoomSteps: readonly number[] = [0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2];
export const defaultZoom = 1;
const minZoom = 0.5;
const maxZoom = 2;
const tolerance = 1e-9;

/** A value that is not a finite number, or lies outside 0.5 to 2, becomes 1. */
export function normaliseZoom(value: number): number {
  return Number.isFinite(value) && value >= minZoom && value <= maxZoom ? value : defaultZoom;
}

export function nextZoom(value: number): number {
  const current = normaliseZoom(value);
  return zoomSteps.find((step) => step > current + tolerance) ?? maxZoom;
}

export function previousZoom(value: number): number {
  const current = normaliseZoom(value);
  const at = zoomSteps.findIndex((step) => step >= current - tolerance);
  return at > 0 ? zoomSteps[at - 1]! : minZoom;
}

/** The stored zoom factor, normalised; a missing value reads as 0 and so as 1. */
export function readStoredZoom(): number {
  return normaliseZoom(Number(readViewValue(zoomStorageKey) ?? 0));
}
