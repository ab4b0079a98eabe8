// Random version-4 UUIDs. `crypto.randomUUID` exists only in secure contexts; elsewhere the
// same form is built from `crypto.getRandomValues`, which every context offers.

export function randomUuid(source: Pick<Crypto, "getRandomValues"> & Partial<Pick<Crypto, "randomUUID">> = crypto): string {
  if (typeof source.randomUUID === "function") return source.randomUUID();
  const bytes = source.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

const LOCAL_NOTE_PREFIX = "local-";

/** The id of a note made here, until a synchronisation gives it the service's id. */
export function newNoteId(): string {
  return `${LOCAL_NOTE_PREFIX}${randomUuid()}`;
}

/** A note the script service has not received yet. */
export const isLocalNoteId = (id: string): boolean => id.startsWith(LOCAL_NOTE_PREFIX);

export function newAttachmentId(mimeType: string): string {
  return `${mimeType.startsWith("image/") ? "image" : "file"}-${randomUuid()}`;
}
