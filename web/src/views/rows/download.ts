// Handing bytes to the user's downloads through a temporary link, and saying where they went.
import { DOWNLOAD_NAME } from "../../constants";
import { showNotice } from "../../notice";
import { texts } from "../../texts";
import { onDownloadFailed, onDownloadSaved } from "../../window/desktop";

const DOWNLOAD_URL_LIFETIME = 60_000;

/** Clicks a temporary download link to the address under the name. */
export function clickDownload(url: string, name: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}

/** Downloads a blob under the name; its address is released a minute later. */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  clickDownload(url, name || DOWNLOAD_NAME);
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME);
}

/** A download's line in the window's status, which a post-it window shows for a while too. */
export const downloadStatus = (text: string): void => showNotice("viewerStatus", text);

function savedLine(path: string): string {
  const cut = path.lastIndexOf("/");
  return texts.downloadSaved(path.slice(cut + 1), path.slice(0, cut) || "/");
}

/** Every download of this window ends with its line: the file saved and its folder, or why it
 *  could not be saved. */
export function reportDownloads(): void {
  void onDownloadSaved((path) => downloadStatus(savedLine(path)));
  void onDownloadFailed((reason) => downloadStatus(texts.fileDownloadFailed(reason)));
}
