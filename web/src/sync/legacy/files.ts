// Attachments the script service holds: a picture's bytes, a file's link for the browser.
import { invokeCommand } from "../../shell";
import { base64ToBlob } from "../../store/attachments";
import type { ImageRef } from "../../store/notes";
import { legacyCredentials, type LegacyCredentials } from "../mode";
import type { FileAccess } from "../syncDriver";

/** How long a picture the service could not deliver is not asked for again. Every render of
 *  every row draws its pictures, so without this one missing file costs a request each time. */
export const FAILED_PICTURE_PAUSE = 5 * 60_000;

/** Picture requests on their way and failures still in their pause, by Drive file id. */
const picturesInFlight = new Map<string, Promise<Blob>>();
const failedPictures = new Map<string, { error: unknown; until: number }>();

async function requestPicture(ref: ImageRef, credentials: LegacyCredentials): Promise<Blob> {
  const reply = await invokeCommand<{ dataBase64?: string; mimeType?: string }>("get_google_image", {
    ...credentials,
    driveFileId: ref.driveFileId,
  });
  return base64ToBlob(String(reply?.dataBase64 ?? ""), reply?.mimeType || ref.mimeType || "image/jpeg");
}

/** The picture's bytes. A request on its way is shared, and a failure is answered again
 *  without asking until its pause is over. */
export async function downloadAttachment(ref: ImageRef): Promise<Blob | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  const key = ref.driveFileId;
  const failed = failedPictures.get(key);
  if (failed && performance.now() < failed.until) throw failed.error;
  let request = picturesInFlight.get(key);
  if (!request) {
    request = requestPicture(ref, credentials)
      .then(
        (blob) => {
          failedPictures.delete(key);
          return blob;
        },
        (error: unknown) => {
          failedPictures.set(key, { error, until: performance.now() + FAILED_PICTURE_PAUSE });
          throw error;
        },
      )
      .finally(() => picturesInFlight.delete(key));
    picturesInFlight.set(key, request);
  }
  return request;
}

/** A file the service holds opens through its link; without a URL and token it is out of reach. */
export const serviceFileAccess = (): FileAccess => (legacyCredentials() ? "link" : "none");

/** The web address the service gives for a file, or null when it gives none. */
export async function fileLink(ref: ImageRef): Promise<string | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  const reply = await invokeCommand<{ url?: unknown } | null>("get_google_file_url", { ...credentials, driveFileId: ref.driveFileId });
  return typeof reply?.url === "string" && reply.url !== "" ? reply.url : null;
}
