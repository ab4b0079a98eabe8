// A note's other files below its text: one button each that brings the file to the user,
// from this computer, from the account's Drive folder or through the script service's link.
import { errorText } from "../../errors";
import { loadAttachment, storeAttachment } from "../../store/attachments";
import { sync } from "../../sync/driver";
import { texts } from "../../texts";
import { openExternalUrl } from "../../window/desktop";
import { formatFileSize, noteFiles, type NoteFile } from "./attachmentLists";
import { downloadBlob, downloadStatus } from "./download";
import type { NoteRecord } from "../../store/notes";

/** What a file button reports: every outcome has its line in the list's status. */
async function bringFile(file: NoteFile): Promise<string> {
  let local: Blob | null;
  try {
    local = await loadAttachment(file.id);
  } catch (error) {
    return texts.localFileCheckFailed(errorText(error));
  }
  if (local) {
    downloadBlob(local, file.name);
    return texts.fileDownloadedFromDevice(file.name);
  }
  const ref = file.ref;
  if (!ref?.driveFileId) return texts.fileNotOnDevice();
  const access = sync.fileAccess(ref);
  if (access === "download") {
    try {
      const blob = await sync.downloadAttachment(ref);
      if (!blob) throw texts.driveUnavailable();
      await storeAttachment(file.id, blob);
      downloadBlob(blob, file.name);
      return texts.fileRecoveredFromDrive(file.name);
    } catch (error) {
      return texts.fileDownloadFailed(errorText(error));
    }
  }
  if (access === "none") return texts.fileNotInCloud();
  try {
    const url = await sync.fileLink(ref);
    if (url === null) return "";
    // Only a secure web address leaves for the browser.
    if (!/^https:\/\//i.test(url)) return texts.fileOpenFailed(texts.insecureLink());
    await openExternalUrl(url);
    return "";
  } catch (error) {
    return texts.fileOpenFailed(errorText(error));
  }
}

export function renderNoteFiles(container: HTMLElement, note: NoteRecord): void {
  for (const file of noteFiles(note)) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "note-file-attachment";
    const size = formatFileSize(file.size);
    button.textContent = size ? `${texts.attachmentLabel(file.name)} · ${size}` : texts.attachmentLabel(file.name);
    button.title = texts.fileDownloadTitle();
    button.addEventListener("click", async (event) => {
      event.stopPropagation();
      button.disabled = true;
      try {
        const line = await bringFile(file);
        if (line) downloadStatus(line);
      } finally {
        button.disabled = false;
      }
    });
    container.append(button);
  }
}
