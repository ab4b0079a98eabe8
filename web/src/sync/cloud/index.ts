// The cloud-account driver: every request runs the full synchronisation with Google Drive,
// and attachment copies come from the account's Drive folder.
import { rememberPurgedIds } from "../../store/trash";
import type { SyncDriver } from "../driver";
import { legacyDriver } from "../legacy";
import { localDriver } from "../local";
import { passively } from "../passive";
import { downloadDriveAttachment, rememberPurgedDriveFiles } from "./attachments";
import { runCloudSync } from "./cloudSync";
import { answerBoardSyncRequest } from "./controls";

const synchronise = async (): Promise<void> => {
  await runCloudSync();
};

export const cloudDriver: SyncDriver = {
  // The trash is the store's own, and a restore travels with the synchronisation.
  ...localDriver,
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
      return legacyDriver.downloadAttachment(ref);
    }
  },
  // A file the script service placed keeps its script-service link.
  fileLink: (ref) => legacyDriver.fileLink(ref),
  // Purged notes leave Drive with the next synchronisation's merge, and their attachment
  // files after it.
  purgeNotes: async (ids) => {
    rememberPurgedDriveFiles(ids);
    rememberPurgedIds(ids);
  },
};
