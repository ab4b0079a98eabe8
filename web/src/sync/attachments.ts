// The blob a picture shows: the local copies first, then what the synchronisation in force
// can download for the note's reference, kept locally once it came.
import { loadAttachment, storeAttachment } from "../store/attachments";
import type { NoteRecord } from "../store/notes";
import { sync } from "./driver";

export async function fetchAttachment(note: NoteRecord, id: string): Promise<Blob | null> {
  const local = await loadAttachment(id);
  if (local) return local;
  const ref = (Array.isArray(note.imageRefs) ? note.imageRefs : []).find((entry) => entry?.localId === id);
  if (!ref) return null;
  const blob = await sync.downloadAttachment(ref);
  if (blob) await storeAttachment(id, blob);
  return blob;
}
