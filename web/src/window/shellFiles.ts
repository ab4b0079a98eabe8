// Files the web view does not hand the page reach it through the shell and are replayed as
// the page's own paste and drop events, so every paste and drop handler takes them as it takes
// any file: the clipboard's picture when a paste brings nothing else (a screenshot), and files
// dropped from another program (a file manager), at the point where they landed.
import { onFilesDropped, readClipboardPicture, type ShellFile } from "../shell";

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

export function wireShellFiles(): void {
  document.addEventListener(
    "paste",
    (event) => {
      const empty = !event.clipboardData || event.clipboardData.types.length === 0;
      if (event.isTrusted && empty) void pasteClipboardPicture(event.target ?? document);
    },
    true,
  );
  void onFilesDropped(({ x, y, files }) => {
    const target = document.elementFromPoint(x, y) ?? document.body;
    const drop = { dataTransfer: transfer(files), bubbles: true, cancelable: true, clientX: x, clientY: y };
    target.dispatchEvent(new DragEvent("drop", drop));
  });
}
