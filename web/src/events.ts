// The events between the windows and the native side, and each window's start-up actions.
import { emitEvent, errorText, invokeCommand, listenEvent, type EventHandler } from "./shell";
import { context } from "./context";
import { BOARD_PASSIVE_TICK } from "./constants";
import { byId } from "./dom";
import { focusQuickInput } from "./modes";
import { inBackground, operations } from "./registry";
import { boardSyncEnabled, boardSyncListenerRegistered, onBoardSyncResult, pressBoardSync } from "./boardSync";
import { adoptNotes, readNotes, replaceListedNotes, restoreFromLocalBackup, visibleNotes, type NoteRecord } from "./store/notes";
import { migrateTextStylesOnce, queueUnsyncedAttachments, readQueue, scheduleQueueDrain } from "./store/queue";

const isMain = (): boolean => context.label === "main";

/** A listener that cannot be registered is dropped; the window then ignores that event. */
async function listen(event: string, handler: EventHandler): Promise<boolean> {
  return listenEvent(event, handler).then(
    () => true,
    () => false,
  );
}

function countLine(count: number): string {
  const queued = readQueue().length;
  return queued > 0 ? `${count}개의 메모 · ${queued}건 동기화 대기` : `${count}개의 메모`;
}

function onNotesChanged(payload: unknown): void {
  const notes = (payload as { notes?: unknown } | null)?.notes;
  const given = Array.isArray(notes) ? (notes as NoteRecord[]) : null;
  if (given) adoptNotes(given);
  if (!context.isListWindow || operations.isEditing()) return;
  const shown = visibleNotes(given ?? readNotes());
  operations.renderNoteList(shown);
  byId("viewerStatus").textContent = countLine(shown.length);
}

interface MoveNotice {
  note?: NoteRecord;
  sourceLabel?: unknown;
  targetCategory?: unknown;
}

function onMoveOptimistic(payload: unknown): void {
  if (!context.windowCategory) return;
  const { note, sourceLabel, targetCategory } = (payload ?? {}) as MoveNotice;
  if (!note || typeof targetCategory !== "string") return;
  const isSource = context.label === sourceLabel;
  const isTarget = context.windowCategory === targetCategory;
  if (isSource) context.shownNotes = context.shownNotes.filter((shown) => shown.id !== note.id);
  if (isTarget && !context.shownNotes.some((shown) => shown.id === note.id)) {
    context.shownNotes = [{ ...note, category: targetCategory }, ...context.shownNotes];
  }
  if (!isSource && !isTarget) return;
  replaceListedNotes(context.shownNotes);
  operations.renderNoteList(context.shownNotes);
}

interface NoteDrop {
  category?: unknown;
  note?: NoteRecord | null;
  sourceLabel?: unknown;
}

async function onNoteDrop(payload: unknown): Promise<void> {
  for (const row of document.querySelectorAll(".dragging")) row.classList.remove("dragging");
  const { category, note, sourceLabel } = (payload ?? {}) as NoteDrop;
  if (context.label !== sourceLabel || typeof category !== "string" || !category || !note?.id) return;
  try {
    await operations.moveNoteToCategory(note, category);
  } catch (error) {
    byId("viewerStatus").textContent = `분류 이동 실패: ${errorText(error)}`;
  }
}

export async function wireEvents(): Promise<void> {
  await listen("sync-request", () => (isMain() ? operations.syncOnRequest() : undefined));
  await listen("sync-passive-request", () => (isMain() ? operations.syncPassively() : undefined));
  await listen("sync-schedule", scheduleQueueDrain);
  await listen("sync-board-request", (payload) => {
    const requestId = (payload as { requestId?: unknown } | null)?.requestId;
    if (isMain() && typeof requestId === "string" && requestId) return operations.answerBoardSyncRequest(requestId);
  });
  if (context.hasBoardSync) {
    boardSyncListenerRegistered(await listen("sync-board-result", onBoardSyncResult));
    byId("boardSyncButton").addEventListener("click", pressBoardSync);
  }
  await listen("sync-diagnostic", (payload) => {
    if (context.isListWindow) byId("viewerStatus").textContent = `동기화 실패 · ${String(payload ?? "")}`;
  });
  await listen("notes-local-changed", onNotesChanged);
  await listen("categories-changed", (payload) => operations.applyCategories(payload));
  await listen("notes-move-optimistic", onMoveOptimistic);
  await listen("native-drag-hover", (payload) => {
    byId("viewerArea").classList.toggle("drag-target", payload === context.label);
  });
  await listen("native-note-drop", onNoteDrop);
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

async function startMain(): Promise<void> {
  await restoreFromLocalBackup().catch((error) => console.warn(error));
  ignore(queueUnsyncedAttachments);
  ignore(migrateTextStylesOnce);
  inBackground(() => operations.syncPassively());
  window.addEventListener("online", () => inBackground(() => operations.syncPassively()));
}

function boardPassiveTick(): void {
  if (document.visibilityState !== "visible" || !boardSyncEnabled() || operations.isEditing()) return;
  emitEvent("sync-passive-request").catch(() => undefined);
}

/** Runs once, after the listeners are in place. */
export async function runStartupActions(): Promise<void> {
  if (isMain() || context.label === "viewer") inBackground(() => operations.initCategories());
  else invokeCommand("set_category_state", { categories: context.categoryList }).catch(() => undefined);
  if (isMain()) await startMain();
  else if (context.label === "viewer") emitEvent("sync-passive-request").catch(() => undefined);
  else if (context.hasBoardSync) {
    emitEvent("sync-request").catch(() => undefined);
    setInterval(boardPassiveTick, BOARD_PASSIVE_TICK);
  }
}
