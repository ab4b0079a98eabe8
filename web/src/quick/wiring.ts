// The controls of the quick area and of the window's title bar, registered once at load in
// every window; controls a mode hides never receive input.
import { startWindowDrag } from "../shell";
import { context } from "../context";
import { byId } from "../dom";
import { focusQuickInput, hideWindow } from "../modes";
import { centerBannerText } from "./bannerCentre";
import { saveQuickMemo } from "./composer";
import { createNoteFromDrop } from "./dropNote";
import { pastedImages, wireFileDrop } from "./fileDrop";
import { openComposerFormatToolbar, wireFormatToolbar } from "./formatToolbar";
import { onQuickKeydown } from "./keys";
import { quickAttachments } from "./composerAttachments";
import { wireQuickStyleToolbar } from "./quickStyle";
import { resetWindowSize } from "./windowGeometry";

function wireQuickArea(): void {
  const fileInput = byId<HTMLInputElement>("quickFileInput");
  const noteInput = byId<HTMLTextAreaElement>("noteInput");
  byId("saveButton").addEventListener("click", () => void saveQuickMemo());
  byId("quickFileButton").addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    const chosen = [...(fileInput.files ?? [])];
    fileInput.value = "";
    quickAttachments.addAll(chosen);
  });
  noteInput.addEventListener("paste", (event) => {
    const images = pastedImages(event.clipboardData);
    if (images.length === 0) return;
    event.preventDefault();
    quickAttachments.addImages(images);
  });
  noteInput.addEventListener("input", centerBannerText);
  wireFileDrop(document.querySelector<HTMLElement>(".content-area")!, {
    onFiles: (files) => quickAttachments.addAll(files),
  });
}

function wireTitleBar(): void {
  byId("titleBar").addEventListener("mousedown", (event) => {
    if (event.button !== 0 || (event.target as Element | null)?.closest("button")) return;
    startWindowDrag().catch(() => undefined);
  });
  byId("closeButton").addEventListener("click", hideWindow);
  byId("resetSizeButton").addEventListener("click", () => void resetWindowSize());
}

/** Post-it windows: files dropped on the list, or pictures pasted outside a text field,
 *  become a note at once; the composer's focus brings the format toolbar. */
function wirePostItDrops(): void {
  wireFileDrop(byId("notesList"), {
    accepts: () => context.isCategoryWindow,
    contain: true,
    onFiles: (files) => void createNoteFromDrop(files),
  });
  document.addEventListener("paste", (event) => {
    if (!context.isCategoryWindow) return;
    const target = event.target as HTMLElement | null;
    if (target?.closest("input, textarea, [contenteditable]:not([contenteditable='false'])")) return;
    const images = pastedImages(event.clipboardData);
    if (images.length === 0) return;
    event.preventDefault();
    void createNoteFromDrop(images);
  });
  byId("categoryComposer").addEventListener("focus", openComposerFormatToolbar);
}

export function wireQuickInputs(): void {
  wireQuickArea();
  wireTitleBar();
  wireQuickStyleToolbar();
  wireFormatToolbar();
  wirePostItDrops();
  document.addEventListener("keydown", onQuickKeydown);
  // Quick-mode windows only: the focus walk does nothing in list windows.
  window.addEventListener("focus", focusQuickInput);
}
