// The object addresses of the pictures a list or board rendering shows. A rendering releases
// those of the pictures no longer in the document, except the picture the lightbox still
// shows, which goes with the first rendering after the lightbox closed; a row a rendering
// kept (the one under a press) keeps its pictures.
import { lightboxUrl } from "../lightbox";

let shown = new Map<string, HTMLImageElement>();

/** An address for the blob, released once `picture` has left the document. */
export function pictureUrl(blob: Blob, picture: HTMLImageElement): string {
  const url = URL.createObjectURL(blob);
  shown.set(url, picture);
  return url;
}

export function releasePictureUrls(): void {
  const kept = lightboxUrl();
  const next = new Map<string, HTMLImageElement>();
  for (const [url, picture] of shown) {
    if (url === kept || picture.isConnected) next.set(url, picture);
    else URL.revokeObjectURL(url);
  }
  shown = next;
}
