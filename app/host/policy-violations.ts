// What the page's content security policy blocks is logged at warn level, once for each directive
// and blocked source, so a screen that trips the policy shows up in the log instead of failing
// silently. A blocked URL is logged by its origin only: a blocked request is what an attempt to
// carry data out of the page looks like, and its path or query may hold that data.
import { logger } from "./logger";

/** The blocked source as logged: "inline", "eval", "data", ... as reported, a URL as its origin. */
export function blockedSource(blockedURI: string): string {
  if (!blockedURI) return "inline";
  let url: URL;
  try {
    url = new URL(blockedURI);
  } catch {
    return blockedURI;
  }
  return url.origin !== "null" ? url.origin : url.protocol;
}

interface Violation {
  effectiveDirective: string;
  blockedURI: string;
  sourceFile?: string;
  lineNumber?: number;
  columnNumber?: number;
}

/** Listens for violations on `target` (the document); returns the function that stops it. */
export function installPolicyViolationLog(target: EventTarget = document): () => void {
  const seen = new Set<string>();
  const onViolation = (event: Event) => {
    const v = event as Event & Violation;
    const blocked = blockedSource(v.blockedURI);
    const key = `${v.effectiveDirective} ${blocked}`;
    if (seen.has(key)) return;
    seen.add(key);
    const where = v.sourceFile ? ` at ${v.sourceFile}:${v.lineNumber ?? 0}:${v.columnNumber ?? 0}` : "";
    logger.warn(`securitypolicyviolation: ${v.effectiveDirective} blocked ${blocked}${where}`);
  };
  target.addEventListener("securitypolicyviolation", onViolation);
  return () => target.removeEventListener("securitypolicyviolation", onViolation);
}
