// The pending lists of the quick area and of the category composer, with their strips and
// the status texts they set.
import { byId } from "../dom";
import { showNotice } from "../notice";
import { texts } from "../texts";
import {
  attachmentRefusal,
  isPicture,
  MAX_PENDING_FILES,
  MAX_PENDING_IMAGES,
  pendingFile,
  pendingImage,
  revokePreviews,
  type PendingFile,
  type PendingImage,
} from "./pending";
import { drawStrip, dropPending } from "./strip";

/** The pending lists of the quick area or of the category composer, with their strip. */
export class ComposerAttachments {
  readonly images: PendingImage[] = [];
  readonly files: PendingFile[] = [];

  /** `showsRefusals`: why a file was not taken stays visible after the count (post-it
   *  windows, whose status line is otherwise hidden); else the count replaces it. */
  constructor(
    private readonly stripId: string,
    private readonly statusId: string,
    private readonly focusId: string,
    private readonly altText: string,
    private readonly showsRefusals: boolean,
  ) {}

  hasPending(): boolean {
    return this.images.length + this.files.length > 0;
  }

  /** Takes the first pictures that still fit; one empty or over the size limit is skipped,
   *  not replaced, and the last such refusal is shown after the count. */
  addImages(list: readonly Blob[]): void {
    const pictures = list.filter(isPicture);
    if (pictures.length === 0) return;
    const refusal = this.take(pictures.slice(0, Math.max(0, MAX_PENDING_IMAGES - this.images.length)), (file) => this.images.push(pendingImage(file)));
    this.render();
    this.status(texts.picturesAttached(this.images.length));
    if (refusal) this.refuse(refusal);
  }

  addFiles(list: readonly Blob[]): void {
    const others = list.filter((file) => !isPicture(file));
    if (others.length === 0) return;
    const refusal = this.take(others.slice(0, Math.max(0, MAX_PENDING_FILES - this.files.length)), (file) => this.files.push(pendingFile(file)));
    this.render();
    this.status(texts.filesAttached(this.files.length));
    if (refusal) this.refuse(refusal);
  }

  /** A chooser or a drop: its pictures, then its other files. */
  addAll(list: readonly Blob[]): void {
    this.addImages(list);
    this.addFiles(list);
  }

  private take(files: readonly Blob[], add: (file: Blob) => void): string | null {
    let refusal: string | null = null;
    for (const file of files) {
      const problem = attachmentRefusal(file);
      if (problem) refusal = problem;
      else add(file);
    }
    return refusal;
  }

  render(): void {
    drawStrip(byId(this.stripId), this.images, this.files, {
      altText: this.altText,
      labelImageRemove: true,
      stopClicks: false,
      onRemove: (item) => {
        dropPending(this.images, this.files, item);
        this.render();
        byId(this.focusId).focus();
      },
    });
  }

  clear(): void {
    revokePreviews(this.images);
    this.images.length = 0;
    this.files.length = 0;
    this.render();
  }

  private status(text: string): void {
    byId(this.statusId).textContent = text;
  }

  /** Why a file was not taken, shown where the user sees it. */
  private refuse(text: string): void {
    if (this.showsRefusals) showNotice(this.statusId, text);
  }
}

export const quickAttachments = new ComposerAttachments("quickImagePreview", "statusText", "noteInput", texts.pastedPictureAlt(), false);
export const composerAttachments = new ComposerAttachments(
  "categoryImagePreview",
  "viewerStatus",
  "categoryComposer",
  texts.pendingPictureAlt(),
  true,
);

