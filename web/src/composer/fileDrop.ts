// Files arriving by drag and drop or by paste.

/** A drag counts as a file drag when any dragged item is a file. */
export function isFileDrag(event: DragEvent): boolean {
  return [...(event.dataTransfer?.items ?? [])].some((item) => item.kind === "file");
}

/** The pictures of a paste: its file items of an image type, else its file list filtered so. */
export function pastedImages(data: DataTransfer | null): File[] {
  if (!data) return [];
  const items = [...data.items]
    .filter((item) => item.kind === "file" && item.type.startsWith("image/"))
    .map((item) => item.getAsFile())
    .filter((file): file is File => file !== null);
  return items.length > 0 ? items : [...data.files].filter((file) => file.type.startsWith("image/"));
}

export interface DropZoneOptions {
  /** Whether this window takes drops on the zone at all. */
  accepts?: () => boolean;
  /** The drag events go no further than the zone. */
  contain?: boolean;
  onFiles(files: File[]): void;
}

/** Marks the zone while files are dragged over it and hands dropped files on. */
export function wireFileDrop(zone: HTMLElement, options: DropZoneOptions): void {
  const accepts = options.accepts ?? (() => true);
  const contain = (event: Event): void => {
    if (options.contain) event.stopPropagation();
  };
  zone.addEventListener("dragover", (event) => {
    contain(event);
    if (!isFileDrag(event) || !accepts()) return;
    event.preventDefault();
    zone.classList.add("image-drag-over");
  });
  zone.addEventListener("dragleave", (event) => {
    contain(event);
    zone.classList.remove("image-drag-over");
  });
  zone.addEventListener("drop", (event) => {
    contain(event);
    zone.classList.remove("image-drag-over");
    if (!accepts()) return;
    const files = [...(event.dataTransfer?.files ?? [])];
    if (files.length === 0) return;
    event.preventDefault();
    options.onFiles(files);
  });
}
