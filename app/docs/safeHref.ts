// Browsers ignore leading and trailing control characters and spaces in a URL, and tabs and
// line feeds anywhere in it; strip them the same way before reading the scheme, so that
// "java\tscript:" cannot pass as something harmless.
// eslint-disable-next-line no-control-regex
const ignoredEdges = /^[\u0000-\u0020]+|[\u0000-\u0020]+$/g;
const ignoredInside = /[\t\n\r]/g;
const allowedScheme = /^(?:https?|mailto|tel):/i;

/**
 * Whether a link may be written as a clickable `a` element. Note HTML from other members of
 * a project is inserted into the page, so only web, mail and phone links are made clickable.
 */
export function isSafeHref(href: string): boolean {
  return allowedScheme.test(href.replace(ignoredEdges, "").replace(ignoredInside, ""));
}
