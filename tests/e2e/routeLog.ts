// The routes a page takes from a moment on, in order, in either engine: the router moves through
// the history, so its pushState and replaceState calls are what is recorded.
import type { Device } from "./instance";

/** Starts recording (again, from nothing). */
export async function recordRoutes(device: Device): Promise<void> {
  await device.inPage(
    `window.__routes = [];
     for (const name of ["pushState", "replaceState"]) {
       const original = history[name].bind(history);
       history[name] = (...args) => {
         original(...args);
         window.__routes.push(location.hash.slice(1));
       };
     }
     return null;`,
  );
}

/** The routes recorded since `recordRoutes`. */
export function recordedRoutes(device: Device): Promise<string[]> {
  return device.inPage<string[]>(`return window.__routes;`);
}
