// The script-service driver: the user's own Apps Script web app keeps the notes. `main` drains
// the queue to it and merges its lists back; list windows merge their own category; the trash,
// the attachments and the category list are asked of it directly.
import { answerWithoutAccount } from "../boardAnswer";
import type { SyncDriver } from "../syncDriver";
import { fetchServiceCategories, saveServiceCategories } from "./categories";
import { drainQueue } from "./drain";
import { downloadAttachment, fileLink, serviceFileAccess } from "./files";
import { refreshCategory, syncOnRequest, syncPassively } from "./refresh";
import { purgeNotes, restoreNote, trashNotes } from "./trash";

export const legacyDriver: SyncDriver = {
  // A board's sync button asks for the cloud account's synchronisation.
  answerBoardSyncRequest: answerWithoutAccount,
  syncOnRequest,
  syncPassively,
  drainQueue,
  refreshCategory,
  downloadAttachment,
  fileLink,
  trashNotes,
  restoreNote,
  purgeNotes,
  fetchCategories: fetchServiceCategories,
  saveCategories: saveServiceCategories,
  keptOperations: (operations) => [...operations],
  remoteSide: () => "list",
  fileAccess: serviceFileAccess,
};
