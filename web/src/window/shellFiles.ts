// Files the web view does not hand the page reach it through the shell and are replayed as
// the page's own paste and drag events, so every paste and drop handler takes them as it takes
// any file: the clipboard's picture when a paste brings nothing else (a screenshot), and files
// dragged from another program (a file manager), over the element under them while they are
// over the page, then dropped at the point where they landed.
import { onFilesDragged, onFilesDragLeft, onFilesDropped, readClipboardPicture, type ShellFile } from "../shell";

function toFile(entry: ShellFile): File {
  if (entry.dataBase64 === null) {
    // Left unread for being over the attachment limit: it keeps its size, so the composers'
    // limits skip it in its place.
    const file = new File([], entry.name, { type: entry.mimeType });
    Object.defineProperty(file, "size", { value: entry.size });
    return file;
  }
  const bytes = Uint8Array.from(atob(entry.dataBase64), (char) => char.charCodeAt(0));
  return new File([bytes], entry.name, { type: entry.mimeType });
}

function transfer(files: readonly ShellFile[]): DataTransfer {
  const data = new DataTransfer();
  for (const entry of files) data.items.add(toFile(entry));
  return data;
}

async function pasteClipboardPicture(target: EventTarget): Promise<void> {
  const picture = await readClipboardPicture().catch(() => null);
  if (!picture) return;
  target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer([picture]), bubbles: true, cancelable: true }));
}

/** What a drag of files carries before the drop: one file item, without its bytes. */
function draggedFiles(): DataTransfer {
  const data = new DataTransfer();
  data.items.add(new File([], ""));
  return data;
}

/** The element the outside drag is over, which has had its "dragenter". */
let dragOver: Element | null = null;

function dragEvent(type: string, target: Element, point = { x: 0, y: 0 }): void {
  const init = { dataTransfer: draggedFiles(), bubbles: true, cancelable: true, clientX: point.x, clientY: point.y };
  target.dispatchEvent(new DragEvent(type, init));
}

function leaveDrag(): void {
  if (dragOver) dragEvent("dragleave", dragOver);
  dragOver = null;
}

function dragFilesOver(point: { x: number; y: number }): void {
  const target = document.elementFromPoint(point.x, point.y) ?? document.body;
  if (target !== dragOver) {
    leaveDrag();
    dragEvent("dragenter", target, point);
    dragOver = target;
  }
  dragEvent("dragover", target, point);
}

export function wireShellFiles(): void {
  document.addEventListener(
    "paste",
    (event) => {
      const empty = !event.clipboardData || event.clipboardData.types.length === 0;
      if (event.isTrusted && empty) void pasteClipboardPicture(event.target ?? document);
    },
    true,
  );
  void onFilesDragged(dragFilesOver);
  void onFilesDragLeft(leaveDrag);
  void onFilesDropped(({ x, y, files }) => {
    const target = document.elementFromPoint(x, y) ?? document.body;
    const drop = { dataTransfer: transfer(files), bubbles: true, cancelable: true, clientX: x, clientY: y };
    target.dispatchEvent(new DragEvent("drop", drop));
  });
}
