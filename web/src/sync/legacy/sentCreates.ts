// Creates whose answer may be lost: the script service keeps no operation ids, so a create
// sent again after a kill, or after a reply that never came, would leave the note twice
// there. Before a create goes, what it sends is recorded with the page state the backups
// carry; a later attempt of the same create first looks for that note in the service's list
// and takes the copy it finds instead of making a second.
import { invokeCommand } from "../../shell";
import { scheduleLocalBackup, writePendingBackup } from "../../store/backup";
import { readNotes, type NoteRecord } from "../../store/notes";
import { moveStateRevision, readSentCreates, readServicePurges, writeSentCreates, type SentCreate } from "../../store/pageState";
import { readQueue } from "../../store/queue";
import { renamedIds } from "../../store/renames";
import type { LegacyCredentials } from "../mode";

/** How far the service's clock may be behind this computer's. */
const CLOCK_SLACK = 10 * 60_000;

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);
const trimmed = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** Records that the create `operationId` of `note` goes now; resolves once a backup holding
 *  the record is on disk (or could not be written: the record stays in local storage). */
export async function recordSentCreate(operationId: string, note: NoteRecord): Promise<void> {
  const others = readSentCreates().filter((sent) => sent.operationId !== operationId);
  const sent = { operationId, noteId: note.id, content: trimmed(note.content), category: trimmed(note.category), sentAt: new Date().toISOString() };
  writeSentCreates([...others, sent]);
  moveStateRevision();
  scheduleLocalBackup();
  await writePendingBackup().catch(() => undefined);
}

/** The create `operationId` is settled (answered, dropped or set aside). */
export function forgetSentCreate(operationId: string): void {
  const left = readSentCreates().filter((sent) => sent.operationId !== operationId);
  if (left.length === readSentCreates().length) return;
  writeSentCreates(left);
  moveStateRevision();
}

/** Records of creates no longer queued (purged with their note, or taken in by a restore). */
export function forgetSettledCreates(): void {
  const queued = new Set(readQueue().map((entry) => entry.operationId));
  const left = readSentCreates().filter((sent) => queued.has(sent.operationId));
  if (left.length !== readSentCreates().length) writeSentCreates(left);
}

/** The service's note that is `sent`'s create answered with its answer lost, among `list`:
 *  the oldest of the same text and category made since it was sent. A note the store holds,
 *  or held, under its service id is another note of the same text. */
function copyOf(sent: SentCreate, list: readonly unknown[], known: ReadonlySet<string>): Record<string, unknown> | null {
  const since = Date.parse(sent.sentAt) - CLOCK_SLACK;
  const copies = list.filter(
    (note): note is Record<string, unknown> =>
      isObject(note) &&
      typeof note.id === "string" &&
      !known.has(note.id) &&
      note.archived !== true &&
      trimmed(note.content) === sent.content &&
      trimmed(note.category) === sent.category &&
      !(Date.parse(String(note.createdAt ?? "")) < since),
  );
  const created = (note: Record<string, unknown>): string => String(note.createdAt ?? "");
  return copies.sort((a, b) => created(a).localeCompare(created(b)))[0] ?? null;
}

const knownIds = (): Set<string> => new Set([...readNotes().map((note) => note.id), ...renamedIds(), ...readServicePurges()]);

/** The service's copy of a create sent before whose answer never came in, or null when the
 *  create was never sent or the service's list has no such note: then it goes again. */
export async function earlierCopy(operationId: string, credentials: LegacyCredentials): Promise<unknown> {
  const sent = readSentCreates().find((candidate) => candidate.operationId === operationId);
  if (!sent) return null;
  const list = await invokeCommand("get_google_notes", { ...credentials, category: sent.category });
  return Array.isArray(list) ? copyOf(sent, list, knownIds()) : null;
}

/** A fetched list without the service's copies of creates whose answer is still to be taken
 *  in: the drain takes each in under its note, and a refresh that stored it beside that note
 *  would keep the note twice. */
export function withoutCopiesOnTheirWay(list: unknown[]): unknown[] {
  const pending = readSentCreates();
  if (pending.length === 0) return list;
  const known = knownIds();
  const copies = new Set(pending.map((sent) => copyOf(sent, list, known)).filter((copy) => copy !== null));
  return list.filter((note) => !copies.has(note as Record<string, unknown>));
}
