// How logged values become text, for the in-memory ring and the host log alike. Rendering never
// fails: every value has some text form.

/** "Name: message", then the stack unless the stack already begins with that head. */
export function formatErrorForLog(error: Error): string {
  const head = `${error.name}: ${error.message}`;
  const stack = error.stack;
  if (!stack) return head;
  return stack.startsWith(head) ? stack : `${head}\n${stack}`;
}

function plainString(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/** A string as it is, an error with its stack, anything else as compact JSON or else its string form. */
export function formatLogArg(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    if (value instanceof Error) return formatErrorForLog(value);
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // a cycle, a BigInt, a throwing getter or toJSON: the plain form below
  }
  return plainString(value);
}
