// One picture shown full size over the window, with a download button.
import { LIGHTBOX_PICTURE_NAME } from "../constants";
import { byId } from "../dom";
import { clickDownload } from "./rows/download";

let shownUrl = "";
let shownName = LIGHTBOX_PICTURE_NAME;

/** The address the lightbox shows, "" when it is closed. */
export const lightboxUrl = (): string => shownUrl;

export const isLightboxOpen = (): boolean => byId("imageLightbox").classList.contains("show");

export function openLightbox(url: string, name: string): void {
  shownUrl = url;
  shownName = name;
  byId<HTMLImageElement>("imageLightboxPicture").src = url;
  byId("imageLightbox").classList.add("show");
  byId("imageLightboxClose").focus();
}

export function closeLightbox(): void {
  byId("imageLightbox").classList.remove("show");
  byId<HTMLImageElement>("imageLightboxPicture").removeAttribute("src");
  shownUrl = "";
  shownName = LIGHTBOX_PICTURE_NAME;
}

export function wireLightbox(): void {
  const lightbox = byId("imageLightbox");
  byId("imageLightboxClose").addEventListener("click", closeLightbox);
  byId("imageLightboxDownload").addEventListener("click", () => {
    if (shownUrl) clickDownload(shownUrl, shownName);
  });
  lightbox.addEventListener("click", (event) => {
    if (event.target === lightbox) closeLightbox();
  });
}
