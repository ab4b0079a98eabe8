// `main`'s answer to the sync button of the board and post-it windows: "sync-board-result"
// with the request's id. The button asks for the cloud account's synchronisation.
import { currentWindow, emitEvent } from "../shell";
import { nowIso } from "../store/storage";
import { texts } from "../texts";

export interface BoardSyncResult {
  requestId: string;
  success: boolean;
  message: string;
  finishedAt: string;
  notes?: unknown[];
}

export function boardSyncFailure(requestId: string, message: string): BoardSyncResult {
  return { requestId, success: false, message, finishedAt: nowIso() };
}

/** Sends the result for the request; only `main` answers. */
export async function answerBoard(requestId: string, result: (requestId: string) => Promise<BoardSyncResult>): Promise<void> {
  if (currentWindow() !== "main") return;
  await emitEvent("sync-board-result", await result(requestId)).catch(() => undefined);
}

/** Without an account there is nothing to run: the window is told to connect one. */
export const answerWithoutAccount = (requestId: string): Promise<void> =>
  answerBoard(requestId, async (id) => boardSyncFailure(id, texts.boardConnectFirst()));
