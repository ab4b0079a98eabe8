// The events between the windows and the native side, and each window's start-up actions.
import { listenEvent, listenEventPayload, type EventHandler, type EventPayload } from "./shell";
import { errorText } from "./errors";
import { inBackground } from "./background";
import { context, setCategoryList } from "./context";
import { BOARD_PASSIVE_TICK } from "./constants";
import { byId } from "./dom";
import { showNotice } from "./notice";
import { adoptNotes, readNotes, storeRevision, visibleNotes, type NoteRecord } from "./store/notes";
import { dropUnkeptOperations, keepOperationsWith, migrateTextStylesOnce, queueUnsyncedAttachments } from "./store/queue";
import { restoreFromLocalBackup } from "./store/restore";
import { deleteReleasedAttachments } from "./store/trash";
import { sync } from "./sync/driver";
import { drainWith, scheduleQueueDrain } from "./sync/drainTimer";
import { requestPassiveSync, requestSync } from "./sync/requests";
import { texts } from "./texts";
import { countStatus, listStatus } from "./views/rows/listStatus";
import { boardSyncEnabled, boardSyncListenerRegistered, onBoardSyncResult, pressBoardSync } from "./views/syncButton";
import { listCategory } from "./views/view";
import type { PageView } from "./views/pageView";
import { focusQuickInput } from "./window/focus";

const isMain = (): boolean => context.label === "main";

/** A listener that cannot be registered is dropped; the window then ignores that event. */
async function listen(event: string, handler: EventHandler): Promise<boolean> {
  return listenEvent(event, handler).then(
    () => true,
    () => false,
  );
}

function renderChangedList(notes: NoteRecord[], view: PageView): void {
  const shown = visibleNotes(notes, listCategory());
  view.renderNoteList(shown);
  listStatus(countStatus(shown.length));
}

// A hidden list window draws the notes when it is shown again, not at every change: every
// window runs on one thread, and a list of thousands of rows takes a while to draw.
let hiddenListOutdated = false;

/** Whether no note of the payload can be in the window's category: its name, written as it
 *  is (with nothing to escape), is nowhere in the payload's text. */
function namesNoneOfTheCategory(payload: EventPayload): boolean {
  const category = listCategory();
  if (!category) return false;
  const quoted = JSON.stringify(category);
  return !quoted.includes("\\") && !payload.text.includes(quoted);
}

function onNotesChanged(payload: EventPayload, view: PageView): void {
  // Every window shares the store: one at the revision the notes were sent at holds them
  // already, and reads the payload (the whole store) only to draw it; a post-it window
  // whose category the payload never names draws its empty list without reading it.
  const held = payload.endsWithMember("revision", storeRevision());
  const drawsNow = context.isListWindow && document.visibilityState !== "hidden" && !view.isEditing();
  let given: NoteRecord[] | null = drawsNow && namesNoneOfTheCategory(payload) ? [] : null;
  if (!held || (drawsNow && !given)) {
    const { notes, revision } = (payload.value() ?? {}) as { notes?: unknown; revision?: unknown };
    given = Array.isArray(notes) ? (notes as NoteRecord[]) : null;
    // Notes behind the store are an older state of it: the window draws the store.
    if (given && !held && !adoptNotes(given, revision)) given = null;
  }
  if (!context.isListWindow) return;
  if (document.visibilityState === "hidden") {
    hiddenListOutdated = true;
    return;
  }
  if (!view.isEditing()) renderChangedList(given ?? readNotes(), view);
}

function drawOutdatedList(view: PageView): void {
  if (document.visibilityState === "hidden" || !hiddenListOutdated || view.isEditing()) return;
  hiddenListOutdated = false;
  renderChangedList(readNotes(), view);
}

interface MoveNotice {
  note?: NoteRecord;
  sourceLabel?: unknown;
  targetCategory?: unknown;
}

function onMoveOptimistic(payload: unknown, view: PageView): void {
  if (!context.windowCategory) return;
  const { note, sourceLabel, targetCategory } = (payload ?? {}) as MoveNotice;
  if (!note || typeof targetCategory !== "string") return;
  const isSource = context.label === sourceLabel;
  const isTarget = context.windowCategory === targetCategory;
  if (isSource) context.shownNotes = context.shownNotes.filter((shown) => shown.id !== note.id);
  if (isTarget && !context.shownNotes.some((shown) => shown.id === note.id)) {
    context.shownNotes = [{ ...note, category: targetCategory }, ...context.shownNotes];
  }
  // Only drawn: the move is in the store already, and this window's list may be older than
  // the store (a note saved into the category a moment ago would leave it with the list).
  if (isSource || isTarget) view.renderNoteList(context.shownNotes);
}

interface NoteDrop {
  category?: unknown;
  note?: NoteRecord | null;
  sourceLabel?: unknown;
}

async function onNoteDrop(payload: unknown, view: PageView): Promise<void> {
  for (const row of document.querySelectorAll(".dragging")) row.classList.remove("dragging");
  const { category, note, sourceLabel } = (payload ?? {}) as NoteDrop;
  if (context.label !== sourceLabel || typeof category !== "string" || !category || !note?.id) return;
  try {
    await view.moveNoteToCategory(note, category);
  } catch (error) {
    showNotice("viewerStatus", texts.moveFailed(errorText(error)));
  }
}

export async function wireEvents(view: PageView): Promise<void> {
  await listen("sync-request", () => (isMain() ? sync.syncOnRequest() : undefined));
  await listen("sync-passive-request", () => (isMain() ? sync.syncPassively() : undefined));
  drainWith(() => sync.drainQueue());
  keepOperationsWith((operations) => sync.keptOperations(operations));
  await listen("sync-schedule", scheduleQueueDrain);
  await listen("sync-board-request", (payload) => {
    const requestId = (payload as { requestId?: unknown } | null)?.requestId;
    if (isMain() && typeof requestId === "string" && requestId) return sync.answerBoardSyncRequest(requestId);
  });
  if (context.hasBoardSync) {
    boardSyncListenerRegistered(await listen("sync-board-result", (payload) => onBoardSyncResult(payload, view)));
    byId("boardSyncButton").addEventListener("click", pressBoardSync);
  }
  await listen("sync-diagnostic", (payload) => {
    if (context.isListWindow) listStatus(texts.syncFailed(String(payload ?? "")));
  });
  await listenEventPayload("notes-local-changed", (payload) => onNotesChanged(payload, view)).catch(() => undefined);
  if (context.isListWindow) document.addEventListener("visibilitychange", () => drawOutdatedList(view));
  await listen("categories-changed", (payload) => view.applyCategories(payload));
  await listen("notes-move-optimistic", (payload) => onMoveOptimistic(payload, view));
  await listen("native-drag-hover", (payload) => {
    byId("viewerArea").classList.toggle("drag-target", payload === context.label);
  });
  await listen("native-note-drop", (payload) => onNoteDrop(payload, view));
}

/** "quick-input-focus" is registered before the mode set-up, so a walk never misses it. */
export function listenQuickInputFocus(): Promise<boolean> {
  return listen("quick-input-focus", focusQuickInput);
}

function ignore(step: () => void): void {
  try {
    step();
  } catch (error) {
    console.warn(error);
  }
}

async function restoreLocalBackup(): Promise<void> {
  const { categories, unfitted } = await restoreFromLocalBackup();
  if (categories) setCategoryList(categories);
  if (unfitted) {
    context.quickNotice = texts.backupDidNotFit(unfitted.count, unfitted.path);
    byId("statusText").textContent = context.quickNotice;
  }
}

async function startMain(): Promise<void> {
  await restoreLocalBackup().catch((error) => console.warn(error));
  inBackground(deleteReleasedAttachments);
  ignore(dropUnkeptOperations);
  ignore(queueUnsyncedAttachments);
  ignore(migrateTextStylesOnce);
  inBackground(() => sync.syncPassively());
  window.addEventListener("online", () => inBackground(() => sync.syncPassively()));
}

function boardPassiveTick(view: PageView): void {
  if (document.visibilityState !== "visible" || !boardSyncEnabled() || view.isEditing()) return;
  void requestPassiveSync();
}

/** Runs once, after the listeners are in place. */
export async function runStartupActions(view: PageView): Promise<void> {
  // Only the start-up exchange tells the native side the list; a window that loads later
  // would otherwise bring back, completed to nine, a slot deleted since (and its shortcut).
  if (isMain() || context.label === "viewer") inBackground(() => view.initCategories());
  if (isMain()) await startMain();
  else if (context.label === "viewer") void requestPassiveSync();
  else if (context.hasBoardSync) {
    void requestSync();
    setInterval(() => boardPassiveTick(view), BOARD_PASSIVE_TICK);
  }
}
