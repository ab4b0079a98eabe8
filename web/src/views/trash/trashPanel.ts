// The viewer's trash: the archived notes, each restorable or purged for good after a
// confirmation, one at a time, the selected ones or all of them.
import { errorText } from "../../errors";
import { byId } from "../../dom";
import { translate } from "../../i18n/locale";
import { writePendingBackup } from "../../store/backup";
import { changeStamp, storeChange } from "../../store/noteChange";
import { broadcastLocalNotes, readNotes, writeNotes, type NoteRecord } from "../../store/notes";
import { newOperation, readQueue, writeQueue } from "../../store/queue";
import { localTrash, mergeTrash, purged, purgeIds, putBack, releaseAttachments } from "../../store/trash";
import { sync } from "../../sync/driver";
import { requestSync } from "../../sync/requests";
import { texts } from "../../texts";
import { listStatus } from "../rows/listStatus";
import { aimedAt, watchPointerHold } from "../rows/pointerHold";

let trashNotes: NoteRecord[] = [];
let trashSelectMode = false;
const trashSelection = new Set<string>();
let pendingPurgeIds: string[] = [];
let trashPurging = false;

const panel = (): HTMLElement => byId("trashPanel");
const confirmation = (): HTMLElement => byId("desktopTrashConfirm");
/** Where the focus was when the purge question came up; it goes back there. */
let focusBeforeConfirm: Element | null = null;

export const isTrashOpen = (): boolean => panel().classList.contains("show");
export const isPurgeConfirmOpen = (): boolean => confirmation().classList.contains("show");

const askMainToSync = (): void => void requestSync();

/** A restore or a purge the user sees done is on disk at once; a failed backup holds nothing
 *  back, and the next one carries the change. */
const backUpChange = (): Promise<void> => writePendingBackup().catch(() => undefined);

function listMessage(text: string): void {
  const message = document.createElement("div");
  message.className = "viewer-empty";
  message.textContent = text;
  byId("desktopTrashList").replaceChildren(message);
}

function trashRow(note: NoteRecord): HTMLElement {
  const selected = trashSelection.has(note.id);
  const row = document.createElement("div");
  row.className = "desktop-trash-item";
  row.classList.toggle("selecting", trashSelectMode);
  row.classList.toggle("selected", trashSelectMode && selected);
  if (trashSelectMode) {
    const check = document.createElement("input");
    check.type = "checkbox";
    check.className = "desktop-trash-check";
    check.checked = selected;
    check.setAttribute("aria-label", texts.trashCheckLabel());
    check.addEventListener("click", (event) => event.stopPropagation());
    check.addEventListener("change", () => setTrashSelection(note.id, check.checked));
    row.append(check);
    row.addEventListener("click", (event) => {
      if (!(event.target as Element | null)?.closest("button")) setTrashSelection(note.id, !trashSelection.has(note.id));
    });
  }
  const text = document.createElement("div");
  text.className = "desktop-trash-text";
  text.textContent = String(note.content ?? "") || translate("desktop.noContent");
  const restore = document.createElement("button");
  restore.type = "button";
  restore.className = "desktop-trash-restore";
  restore.textContent = translate("desktop.restore");
  // A double click restores one note, not the one that slides up under the pointer too.
  restore.addEventListener("click", (event) => {
    if (aimedAt(event, restore)) void restoreTrashNote(note);
  });
  const purge = document.createElement("button");
  purge.type = "button";
  purge.className = "desktop-trash-purge";
  purge.textContent = texts.purgeOne();
  purge.addEventListener("click", () => confirmPurge([note.id]));
  row.append(text, restore, purge);
  return row;
}

export function renderTrash(list: NoteRecord[] = trashNotes): void {
  trashNotes = list;
  const ids = new Set(list.map((note) => note.id));
  for (const id of trashSelection) if (!ids.has(id)) trashSelection.delete(id);
  const selected = trashSelection.size;
  byId("desktopTrashCount").textContent = texts.trashCount(list.length, trashSelectMode ? selected : null);
  const select = byId<HTMLButtonElement>("desktopTrashSelect");
  select.textContent = texts.trashSelectToggle(trashSelectMode);
  select.disabled = trashPurging || list.length === 0;
  byId<HTMLButtonElement>("desktopTrashEmpty").disabled = trashPurging || list.length === 0;
  const deleteSelected = byId<HTMLButtonElement>("desktopTrashDeleteSelected");
  deleteSelected.hidden = !trashSelectMode;
  deleteSelected.disabled = trashPurging || selected === 0;
  deleteSelected.textContent = texts.deleteSelected(selected);
  if (list.length === 0) {
    listMessage(texts.trashEmpty());
    return;
  }
  byId("desktopTrashList").replaceChildren(...list.map(trashRow));
}

export async function openTrash(): Promise<void> {
  panel().classList.add("show");
  listMessage(texts.loading());
  const local = localTrash(readNotes());
  try {
    const service = await sync.trashNotes();
    renderTrash(service ? mergeTrash(service, local) : local);
  } catch (error) {
    if (local.length > 0) renderTrash(local);
    else listMessage(texts.trashLoadFailed(errorText(error)));
    return;
  }
  if (sync.remoteSide() === "main") askMainToSync();
}

/** Hides the panel, leaving select mode and the confirmation. */
export function closeTrash(): void {
  panel().classList.remove("show");
  trashSelectMode = false;
  trashSelection.clear();
  hidePurgeConfirm();
}

export async function restoreTrashNote(note: NoteRecord): Promise<void> {
  try {
    const remote = await sync.restoreNote(note.id);
    if (remote) {
      // The service's copy, with its revision, is laid over the stored note.
      writeNotes(putBack(readNotes(), note.id, (stored) => ({ ...(stored ?? {}), ...remote, archived: false }) as NoteRecord));
      await backUpChange();
      await broadcastLocalNotes();
    } else {
      const restored: NoteRecord = { ...note, archived: false, ...changeStamp(note) };
      storeChange(putBack(readNotes(), note.id, () => restored), [newOperation("restore", note.id)]);
      await backUpChange();
      await broadcastLocalNotes();
      if (sync.remoteSide() === "main") askMainToSync();
    }
    await openTrash();
  } catch (error) {
    listStatus(texts.restoreFailed(errorText(error)));
  }
}

export function toggleTrashSelectMode(): void {
  if (trashPurging) return;
  trashSelectMode = !trashSelectMode;
  trashSelection.clear();
  renderTrash();
}

export function setTrashSelection(id: string, selected: boolean): void {
  if (!trashSelectMode || trashPurging) return;
  if (selected) trashSelection.add(id);
  else trashSelection.delete(id);
  renderTrash();
}

export function confirmPurge(ids: readonly unknown[]): void {
  const asked = purgeIds(ids);
  if (asked.length === 0 || trashPurging) return;
  pendingPurgeIds = asked;
  byId("desktopTrashConfirmMessage").textContent = texts.purgeQuestion(asked.length, asked.length === trashNotes.length);
  if (!isPurgeConfirmOpen()) focusBeforeConfirm = document.activeElement;
  confirmation().classList.add("show");
  // The question takes the keys, on the answer that deletes nothing.
  byId("desktopTrashConfirmCancel").focus();
}

export function hidePurgeConfirm(): void {
  pendingPurgeIds = [];
  if (!isPurgeConfirmOpen()) return;
  confirmation().classList.remove("show");
  if (focusBeforeConfirm instanceof HTMLElement && focusBeforeConfirm.isConnected) focusBeforeConfirm.focus();
  focusBeforeConfirm = null;
}

export async function purgeTrash(): Promise<void> {
  const ids = [...pendingPurgeIds];
  if (ids.length === 0 || trashPurging) return;
  const gone = new Set(ids);
  const before = [...trashNotes];
  const entries = trashNotes.filter((note) => gone.has(note.id));
  hidePurgeConfirm();
  trashPurging = true;
  trashSelectMode = false;
  trashSelection.clear();
  renderTrash(trashNotes.filter((note) => !gone.has(note.id)));
  listStatus(texts.purging(ids.length));
  try {
    const remote = sync.remoteSide();
    await sync.purgeNotes(ids);
    const result = purged(readNotes(), readQueue(), entries, ids);
    releaseAttachments(result.attachmentIds);
    writeNotes(result.notes);
    writeQueue(result.queue);
    await backUpChange();
    trashPurging = false;
    renderTrash();
    listStatus(texts.purged(ids.length));
    await broadcastLocalNotes();
    if (remote !== "none") askMainToSync();
  } catch (error) {
    trashPurging = false;
    renderTrash(before);
    listStatus(texts.purgeFailed(errorText(error)));
  }
}

export function wireTrash(): void {
  watchPointerHold();
  byId("trashViewButton").addEventListener("click", () => void openTrash());
  byId("trashPanelClose").addEventListener("click", closeTrash);
  byId("desktopTrashSelect").addEventListener("click", toggleTrashSelectMode);
  byId("desktopTrashEmpty").addEventListener("click", () => confirmPurge(trashNotes.map((note) => note.id)));
  byId("desktopTrashDeleteSelected").addEventListener("click", () => confirmPurge([...trashSelection]));
  byId("desktopTrashConfirmCancel").addEventListener("click", hidePurgeConfirm);
  byId("desktopTrashConfirmDelete").addEventListener("click", () => void purgeTrash());
}
