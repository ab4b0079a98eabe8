// The script-service driver: the user's own Apps Script web app keeps the notes. `main` drains
// the queue to it and merges its lists back; list windows merge their own category; the trash
// and the attachments are asked of it directly.
import type { SyncDriver } from "../driver";
import { localDriver } from "../local";
import { drainQueue } from "./drain";
import { downloadAttachment, fileLink } from "./files";
import { refreshCategory, syncOnRequest, syncPassively } from "./refresh";
import { purgeNotes, restoreNote, trashNotes } from "./trash";

export const legacyDriver: SyncDriver = {
  // A board's sync button asks for the cloud account's synchronisation.
  answerBoardSyncRequest: localDriver.answerBoardSyncRequest,
  syncOnRequest,
  syncPassively,
  drainQueue,
  refreshCategory,
  downloadAttachment,
  fileLink,
  trashNotes,
  restoreNote,
  purgeNotes,
};
