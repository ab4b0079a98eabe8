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

export function newNoteId(): string {
  return `local-${randomUuid()}`;
}

export function newAttachmentId(mimeType: string): string {
  return `${mimeType.startsWith("image/") ? "image" : "file"}-${randomUuid()}`;
}
