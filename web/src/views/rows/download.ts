// Handing bytes to the user's downloads through a temporary link.
import { DOWNLOAD_NAME } from "../../constants";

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
