// The cloud-account driver: every request runs the full synchronisation with Google Drive,
// and attachment copies come from the account's Drive folder. Files the script service placed
// before the account was connected are still reached through the script service.
import { rememberPurgedIds } from "../../store/trash";
import { downloadAttachment as downloadServiceFile, fileLink, serviceFileAccess } from "../legacy/files";
import { passively } from "../passive";
import type { SyncDriver } from "../syncDriver";
import { downloadDriveAttachment, rememberPurgedDriveFiles } from "./attachments";
import { runCloudSync } from "./cloudSync";
import { answerBoardSyncRequest } from "./account";
import { markCategoriesDirty } from "./localState";

const synchronise = async (): Promise<void> => {
  await runCloudSync();
};

/** Purged notes leave Drive with the next synchronisation's merge, and their attachment
 *  files after it; called before they leave the store. */
export function rememberPurgesForDrive(ids: readonly string[]): void {
  rememberPurgedDriveFiles(ids);
  rememberPurgedIds(ids);
}

export const cloudDriver: SyncDriver = {
  syncOnRequest: synchronise,
  syncPassively: () => passively(synchronise),
  drainQueue: synchronise,
  answerBoardSyncRequest,
  refreshCategory: async () => {
    await synchronise();
    return null;
  },
  downloadAttachment: async (ref) => {
    try {
      return await downloadDriveAttachment(ref.driveFileId);
    } catch (error) {
      // A file of the account's own Drive folder has no other source; an older reference
      // may still be reachable through the script service.
      if (ref.appData) throw error;
      return downloadServiceFile(ref);
    }
  },
  // A file the script service placed keeps its script-service link.
  fileLink,
  // The trash is the store's own, and a restore travels with the synchronisation.
  trashNotes: async () => null,
  restoreNote: async () => null,
  purgeNotes: async (ids) => rememberPurgesForDrive(ids),
  // The account's category list comes with every pass; one saved here is merged by the next.
  fetchCategories: async () => undefined,
  saveCategories: async () => {
    markCategoriesDirty(true);
    return null;
  },
  keptOperations: (operations) => [...operations],
  remoteSide: () => "main",
  fileAccess: (ref) => (ref.appData ? "download" : serviceFileAccess()),
};
