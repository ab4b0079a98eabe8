// The sync button of the board and post-it windows: asks `main` for a forced cloud
// synchronisation and shows its result, waiting at most 45 s for it.
import { emitEvent, errorText } from "./shell";
import { BOARD_SYNC_MARK, BOARD_SYNC_TIMEOUT } from "./constants";
import { byId } from "./dom";
import { translate } from "./i18n/locale";
import { operations } from "./registry";
import { randomUuid } from "./store/ids";
import { adoptNotes, visibleNotes, type NoteRecord } from "./store/notes";

const READY_TITLE = "PC와 모바일 메모 지금 동기화";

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
    title: "동기화 기능을 준비하는 중…",
    ariaLabel: "동기화 기능을 준비하는 중",
    label: translate("desktop.ready"),
  });
}

export function boardSyncListenerRegistered(registered: boolean): void {
  if (!registered) {
    show({
      disabled: true,
      mark: "error",
      title: "동기화 기능을 준비하지 못했습니다. 전체 메모를 다시 열어 주세요.",
      label: translate("desktop.readyFailed"),
    });
    return;
  }
  listenerReady = true;
  if (!requestId) show({ disabled: false, title: READY_TITLE, label: "동기화" });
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
    title: "PC와 모바일 메모를 동기화하는 중…",
    ariaLabel: "PC와 모바일 메모를 동기화하는 중",
    label: translate("desktop.syncing"),
    icon: "↻",
  });
  clearTimeout(timeoutTimer);
  timeoutTimer = setTimeout(() => {
    if (requestId === id) fail("동기화 응답이 지연되고 있습니다. 백그라운드 작업은 계속될 수 있습니다.", "desktop.syncDelayed");
  }, BOARD_SYNC_TIMEOUT);
  emitEvent("sync-board-request", { requestId: id }).catch(() => {
    if (requestId === id) fail("동기화 요청을 보내지 못했습니다. 다시 시도해 주세요.", "desktop.requestFailed");
  });
}

interface BoardSyncResult {
  requestId?: unknown;
  success?: unknown;
  message?: unknown;
  notes?: unknown;
}

export function onBoardSyncResult(payload: unknown): void {
  const result = (payload ?? {}) as BoardSyncResult;
  if (!requestId || result.requestId !== requestId) return;
  let success = result.success === true;
  let message = String(result.message ?? "");
  if (success && Array.isArray(result.notes)) {
    const notes = result.notes as NoteRecord[];
    try {
      adoptNotes(notes);
      if (!operations.isEditing()) {
        const shown = visibleNotes(notes);
        operations.renderNoteList(shown);
        byId("viewerStatus").textContent = `${shown.length}개의 메모`;
      }
    } catch (error) {
      // The result could not be stored here: show it as the failure it is.
      success = false;
      message = errorText(error);
    }
  }
  requestId = "";
  clearTimeout(timeoutTimer);
  show({
    disabled: false,
    mark: success ? "success" : "error",
    title: message,
    label: success ? "완료" : "실패",
    icon: success ? "✓" : "!",
  });
  clearTimeout(markTimer);
  markTimer = setTimeout(() => {
    if (requestId) return;
    show({ disabled: false, title: READY_TITLE, label: "동기화", icon: "↻" });
  }, BOARD_SYNC_MARK);
}
