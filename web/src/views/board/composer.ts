// The composer of a board panel: "+" opens it, Ctrl+Enter saves a note into the panel's
// category; pictures and files wait in its strip. What it holds is dropped only by emptying
// it or saving: Escape closes it as "+" does, and an Escape elsewhere on the board brings
// back the composer that holds something rather than closing the window over it.
import { inBackground } from "../../background";
import { attachControls } from "../../composer/attachmentTools";
import { wireFileDrop } from "../../composer/fileDrop";
import { noteSaver } from "../../composer/newNote";
import { addPendingFiles, revokePreviews, typedName, type PendingFile, type PendingImage } from "../../composer/pending";
import { guardSave } from "../../composer/saveGuard";
import { renderPendingAttachments } from "../../composer/strip";
import { normalizeTextStyle } from "../../store/textStyle";
import type { Closable } from "../../window/escape";
import { listStatus } from "../rows/listStatus";
import { texts } from "../../texts";

export interface BoardComposer {
  textarea: HTMLTextAreaElement;
  strip: HTMLDivElement;
  attachRow: HTMLDivElement;
}

export interface ComposerActions {
  renderVisible(): void;
  renderLocalList(): void;
}

const composerOf = (panel: Element): HTMLTextAreaElement | null => panel.querySelector(":scope > .board-composer");
const stripOf = (panel: Element): Element | null => panel.querySelector(":scope > .board-attachment-preview");

/** The panel's composer holds text or attachments, shown or not. */
const holdsSomething = (panel: Element): boolean =>
  (composerOf(panel)?.value.trim() ?? "") !== "" || (stripOf(panel)?.children.length ?? 0) > 0;

const heldPanel = (): Element | undefined => [...document.querySelectorAll("#boardArea .board-panel")].find(holdsSomething);

/** Escape elsewhere on the board: opens and focuses the first composer that holds something. */
export const heldComposer: Closable = {
  isOpen: () => heldPanel() !== undefined,
  close: () => {
    const panel = heldPanel();
    panel?.classList.add("composing");
    if (panel) composerOf(panel)?.focus();
  },
};

/** A panel that is open or holds text or attachments. */
export const isPanelBusy = (panel: Element): boolean => panel.classList.contains("composing") || holdsSomething(panel);

/** "+": closes the other open composers that hold nothing, then opens or closes this one
 *  (closing keeps its text and attachments). */
export function toggleBoardComposer(panel: HTMLElement, actions: ComposerActions): void {
  for (const other of document.querySelectorAll<HTMLElement>("#boardArea .board-panel.composing")) {
    if (other !== panel && !holdsSomething(other)) other.classList.remove("composing");
  }
  if (panel.classList.toggle("composing")) composerOf(panel)?.focus();
  else actions.renderLocalList();
}

/** Builds a panel's composer, its strip and its attach row, with their handlers. */
export function boardComposer(panel: HTMLElement, category: string, actions: ComposerActions): BoardComposer {
  const images: PendingImage[] = [];
  const files: PendingFile[] = [];
  const textarea = document.createElement("textarea");
  textarea.className = "board-composer";
  textarea.placeholder = texts.boardComposerPlaceholder();
  const strip = document.createElement("div");
  strip.className = "quick-image-preview board-attachment-preview";
  const attachRow = document.createElement("div");
  attachRow.className = "board-attachment-row";
  const [button, input] = attachControls();
  // The board shows no status line: a save that fails says why beside the composer, which
  // keeps what it holds.
  const notice = document.createElement("div");
  notice.className = "board-composer-notice";
  notice.setAttribute("role", "alert");
  notice.hidden = true;
  attachRow.append(button, input, notice);
  const composer = { textarea, strip, attachRow };

  const redraw = (): void => renderPendingAttachments(strip, images, files, redraw);
  const take = (list: readonly File[]): void => {
    addPendingFiles(list, images, files);
    redraw();
  };
  const saveNote = noteSaver((message) => {
    notice.textContent = message;
    notice.hidden = false;
    listStatus(message);
  });
  const save = guardSave(async () => {
    const text = textarea.value.trim();
    if (!text && images.length + files.length === 0) return;
    const draft = { category, text, images: [...images], files: [...files], pictureName: typedName, textStyle: normalizeTextStyle(undefined) };
    await saveNote(draft, () => {
      notice.hidden = true;
      notice.textContent = "";
      textarea.value = "";
      revokePreviews(images);
      images.length = 0;
      files.length = 0;
      strip.replaceChildren();
      strip.classList.remove("show");
      panel.classList.remove("composing");
      actions.renderVisible();
    });
  });
  button.addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const chosen = [...(input.files ?? [])];
    input.value = "";
    take(chosen);
    textarea.focus();
  });
  wireFileDrop(textarea, { contain: true, onFiles: take });
  textarea.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      panel.classList.remove("composing");
      panel.querySelector<HTMLButtonElement>(":scope > header button")?.focus();
      actions.renderLocalList();
    } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      event.stopPropagation();
      inBackground(save);
    }
  });
  return composer;
}
