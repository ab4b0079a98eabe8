// The controls of the quick area and of the post-it drops, registered once at load in every
// window; controls a mode hides never receive input.
import { context } from "../../context";
import { byId } from "../../dom";
import { quickAttachments } from "../../composer/composerAttachments";
import { pastedImages, wireFileDrop } from "../../composer/fileDrop";
import { openComposerFormatToolbar } from "../../composer/formatToolbar";
import { focusQuickInput } from "../../window/focus";
import type { PageView } from "../pageView";
import { centerBannerText } from "./bannerCentre";
import { saveQuickMemo } from "./composer";
import { createNoteFromDrop } from "./dropNote";
import { onQuickKeydown } from "./keys";
import { wireQuickStyleToolbar } from "./quickStyle";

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
  // The strip takes its room from the text box, whose centring spacing would not let it shrink.
  new ResizeObserver(centerBannerText).observe(byId("quickImagePreview"));
  wireFileDrop(document.querySelector<HTMLElement>(".content-area")!, {
    onFiles: (files) => quickAttachments.addAll(files),
  });
}

/** Post-it windows: files dropped on the list, or pictures pasted outside a text field,
 *  become a note at once; the composer's focus brings the format toolbar. */
function wirePostItDrops(view: PageView): void {
  wireFileDrop(byId("notesList"), {
    accepts: () => context.isCategoryWindow,
    contain: true,
    onFiles: (files) => void createNoteFromDrop(files, view),
  });
  document.addEventListener("paste", (event) => {
    if (!context.isCategoryWindow) return;
    const target = event.target as HTMLElement | null;
    if (target?.closest("input, textarea, [contenteditable]:not([contenteditable='false'])")) return;
    const images = pastedImages(event.clipboardData);
    if (images.length === 0) return;
    event.preventDefault();
    void createNoteFromDrop(images, view);
  });
  byId("categoryComposer").addEventListener("focus", openComposerFormatToolbar);
}

export function wireQuickInputs(view: PageView): void {
  wireQuickArea();
  wireQuickStyleToolbar();
  wirePostItDrops(view);
  document.addEventListener("keydown", onQuickKeydown);
  // Quick-mode windows only: the focus walk does nothing in list windows.
  window.addEventListener("focus", focusQuickInput);
}
