// The cloud-account driver: every request runs the full synchronisation with Google Drive,
// and attachment copies come from the account's Drive folder.
import type { SyncDriver } from "../driver";
import { legacyDriver } from "../legacy";
import { passively } from "../passive";
import { downloadDriveAttachment } from "./attachments";
import { runCloudSync } from "./cloudSync";
import { answerBoardSyncRequest } from "./controls";

const synchronise = async (): Promise<void> => {
  await runCloudSync();
};

export const cloudDriver: SyncDriver = {
  syncOnRequest: synchronise,
  syncPassively: () => passively(synchronise),
  drainQueue: synchronise,
  answerBoardSyncRequest,
  refreshCategory: synchronise,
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
};
