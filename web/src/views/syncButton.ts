// The sync button of the board and post-it windows: asks `main` for a forced cloud
// synchronisation and shows its result, waiting at most 45 s for it.
import { BOARD_SYNC_MARK, BOARD_SYNC_TIMEOUT } from "../constants";
import { byId } from "../dom";
import { translate } from "../i18n/locale";
import { randomUuid } from "../store/ids";
import { readNotes, visibleNotes } from "../store/notes";
import { requestBoardSync } from "../sync/requests";
import { texts } from "../texts";
import type { PageView } from "./pageView";
import { listStatus } from "./rows/listStatus";
import { listCategory } from "./view";

let requestId = "";
let listenerReady = false;
let timeoutTimer: ReturnType<typeof setTimeout> | undefined;
let markTimer: ReturnType<typeof setTimeout> | undefined;

function button(): HTMLButtonElement {
  return byId<HTMLButtonElement>("boardSyncButton");
}

function show(state: {
  disabled: boolean;
  mark?: "syncing" | "success" | "error";
  title: string;
  ariaLabel?: string;
  label: string;
  icon?: string;
}): void {
  const element = button();
  element.disabled = state.disabled;
  element.classList.remove("syncing", "success", "error");
  if (state.mark) element.classList.add(state.mark);
  element.title = state.title;
  element.setAttribute("aria-label", state.ariaLabel ?? state.title);
  if (state.icon) element.querySelector(".board-sync-icon")!.textContent = state.icon;
  element.querySelector(".board-sync-label")!.textContent = state.label;
}

/** Mode set-up: the button shows, disabled, until its result listener is in place. */
export function prepareBoardSync(): void {
  button().hidden = false;
  show({
    disabled: true,
    title: texts.boardSyncPreparing(),
    ariaLabel: texts.boardSyncPreparingLabel(),
    label: translate("desktop.ready"),
  });
}

export function boardSyncListenerRegistered(registered: boolean): void {
  if (!registered) {
    show({
      disabled: true,
      mark: "error",
      title: texts.boardSyncUnavailable(),
      label: translate("desktop.readyFailed"),
    });
    return;
  }
  listenerReady = true;
  if (!requestId) show({ disabled: false, title: texts.boardSyncReady(), label: texts.boardSyncButton() });
}

export function boardSyncEnabled(): boolean {
  return !button().disabled;
}

function fail(title: string, label: string): void {
  requestId = "";
  clearTimeout(timeoutTimer);
  show({ disabled: false, mark: "error", title, label: translate(label), icon: "!" });
}

export function pressBoardSync(): void {
  if (button().hidden || !listenerReady || button().disabled) return;
  const id = randomUuid();
  requestId = id;
  clearTimeout(markTimer);
  show({
    disabled: true,
    mark: "syncing",
    title: texts.boardSyncRunning(),
    ariaLabel: texts.boardSyncRunningLabel(),
    label: translate("desktop.syncing"),
    icon: "↻",
  });
  clearTimeout(timeoutTimer);
  timeoutTimer = setTimeout(() => {
    if (requestId === id) fail(texts.boardSyncDelayed(), "desktop.syncDelayed");
  }, BOARD_SYNC_TIMEOUT);
  requestBoardSync(id).catch(() => {
    if (requestId === id) fail(texts.boardSyncNotSent(), "desktop.requestFailed");
  });
}

interface BoardSyncResult {
  requestId?: unknown;
  success?: unknown;
  message?: unknown;
  notes?: unknown;
}

export function onBoardSyncResult(payload: unknown, view: PageView): void {
  const result = (payload ?? {}) as BoardSyncResult;
  if (!requestId || result.requestId !== requestId) return;
  const success = result.success === true;
  const message = String(result.message ?? "");
  // `main`'s pass wrote the store every window shares: the list draws what it holds now,
  // which a change made after the answer left may have moved past the answer's notes.
  if (success && Array.isArray(result.notes) && !view.isEditing()) {
    const shown = visibleNotes(readNotes(), listCategory());
    view.renderNoteList(shown);
    listStatus(texts.noteCount(shown.length));
  }
  requestId = "";
  clearTimeout(timeoutTimer);
  show({
    disabled: false,
    mark: success ? "success" : "error",
    title: message,
    label: success ? texts.boardSyncDone() : texts.boardSyncFailed(),
    icon: success ? "✓" : "!",
  });
  clearTimeout(markTimer);
  markTimer = setTimeout(() => {
    if (requestId) return;
    show({ disabled: false, title: texts.boardSyncReady(), label: texts.boardSyncButton(), icon: "↻" });
  }, BOARD_SYNC_MARK);
}
