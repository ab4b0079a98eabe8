// The object addresses of the pictures a list or board rendering shows. Each rendering
// releases those of the previous one, except the picture the lightbox still shows, which
// goes with the first rendering after the lightbox closed.
import { lightboxUrl } from "../lightbox";

let urls: string[] = [];

export function pictureUrl(blob: Blob): string {
  const url = URL.createObjectURL(blob);
  urls.push(url);
  return url;
}

export function releasePictureUrls(): void {
  const kept = lightboxUrl();
  for (const url of urls) if (url !== kept) URL.revokeObjectURL(url);
  urls = urls.filter((url) => url === kept);
}
