// The script-service driver. Only the attachment download is in place; the queue drain and
// the refreshes come with the driver itself.
import { invokeCommand } from "../../shell";
import { base64ToBlob } from "../../store/attachments";
import type { SyncDriver } from "../driver";
import { localDriver } from "../local";
import { legacyCredentials } from "../mode";

export const legacyDriver: SyncDriver = {
  ...localDriver,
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
