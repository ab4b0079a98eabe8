// Attachments the script service holds: a picture's bytes, a file's link for the browser.
import { invokeCommand } from "../../shell";
import { base64ToBlob } from "../../store/attachments";
import type { ImageRef } from "../../store/notes";
import { legacyCredentials } from "../mode";

export async function downloadAttachment(ref: ImageRef): Promise<Blob | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  const reply = await invokeCommand<{ dataBase64?: string; mimeType?: string }>("get_google_image", {
    ...credentials,
    driveFileId: ref.driveFileId,
  });
  return base64ToBlob(String(reply?.dataBase64 ?? ""), reply?.mimeType || ref.mimeType || "image/jpeg");
}

/** The web address the service gives for a file, or null when it gives none. */
export async function fileLink(ref: ImageRef): Promise<string | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  const reply = await invokeCommand<{ url?: unknown } | null>("get_google_file_url", { ...credentials, driveFileId: ref.driveFileId });
  return typeof reply?.url === "string" && reply.url !== "" ? reply.url : null;
}
