// Named moments of the window's start-up ("startup:<step>" entries of the page's performance
// timeline), read by the start-up benchmark. Each step is marked the first time it happens only,
// so later accounts of the same page add nothing.
const marked = new Set<string>();

export function markStartup(step: string): void {
  if (marked.has(step) || typeof performance === "undefined") return;
  marked.add(step);
  performance.mark(`startup:${step}`);
}
