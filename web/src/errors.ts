// The text of a failure, whatever shape it came in: a native command rejects with its error
// text, a page error is an Error.

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
