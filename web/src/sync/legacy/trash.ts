// The trash as the script service keeps it: its archived notes listed, one restored, notes
// purged. Notes with a "local-" id never reached the service, so they stay on this computer.
import { invokeCommand } from "../../shell";
import { isLocalNoteId } from "../../store/ids";
import type { NoteRecord } from "../../store/notes";
import { texts } from "../../texts";
import { legacyCredentials } from "../mode";
import { recordLocalPurges } from "./purges";
import { checkedServiceFields, checkedServiceNote } from "./serviceNote";

/** The service's trashed notes; null without a URL and token (the store's trash is all). */
export async function trashNotes(): Promise<unknown[] | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  const list = await invokeCommand("get_google_trash", credentials);
  if (!Array.isArray(list)) throw texts.serviceListInvalid();
  return list.map(checkedServiceNote).filter((note) => note !== null);
}

/** The service's copy of the restored note. A never-sent note is restored here and its
 *  restore queued (the drain does not send it), so null. */
export async function restoreNote(id: string): Promise<Partial<NoteRecord> | null> {
  const credentials = legacyCredentials();
  if (!credentials || isLocalNoteId(id)) return null;
  const reply = await invokeCommand("restore_google_note", { ...credentials, id });
  return checkedServiceFields(reply);
}

/** Purges the service's copies; a note whose create is queued has none yet, and its copy is
 *  purged once the create is answered. */
export async function purgeNotes(ids: string[]): Promise<void> {
  const credentials = legacyCredentials();
  recordLocalPurges(ids);
  const sent = ids.filter((id) => !isLocalNoteId(id));
  if (credentials && sent.length > 0) await invokeCommand("purge_google_notes", { ...credentials, ids: sent });
}
