// The script-service driver: the user's own Apps Script web app keeps the notes. `main` drains
// the queue to it and merges its lists back; list windows merge their own category.
import { invokeCommand } from "../../shell";
import { base64ToBlob } from "../../store/attachments";
import type { SyncDriver } from "../driver";
import { localDriver } from "../local";
import { legacyCredentials } from "../mode";
import { drainQueue } from "./drain";
import { refreshCategory, syncOnRequest, syncPassively } from "./refresh";

export const legacyDriver: SyncDriver = {
  ...localDriver,
  syncOnRequest,
  syncPassively,
  drainQueue,
  refreshCategory,
  downloadAttachment: async (ref) => {
    const credentials = legacyCredentials();
    if (!credentials) return null;
    const reply = await invokeCommand<{ dataBase64?: string; mimeType?: string }>("get_google_image", {
      ...credentials,
      driveFileId: ref.driveFileId,
    });
    return base64ToBlob(String(reply?.dataBase64 ?? ""), reply?.mimeType || ref.mimeType || "image/jpeg");
  },
};
