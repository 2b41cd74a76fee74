// The sign-up form's text for a failure: an error's message, or the thrown value as JSON.
export function thrownJsonText(error: unknown): string {
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
