// Test support: happy-dom lays nothing out, so a feed's scrolling element gets a viewport's height
// for the file's tests, and the virtual list renders its rows.
// Not part of the product.
import { afterAll, beforeAll } from "vitest";

export function feedViewportForFile(height = 600): void {
  beforeAll(() => {
    Object.defineProperty(HTMLElement.prototype, "clientHeight", {
      configurable: true,
      get(this: HTMLElement) {
        return this.classList.contains("feed-scroll") ? height : 0;
      },
    });
  });
  afterAll(() => void delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight);
}
