// What the views ask of the desktop around their window: the browser, the program's version,
// the global shortcuts and the desktop session's own, the native drag of a note, the
// downloads the web view saves.
import { invokeCommand } from "../shell";
import type { NoteRecord } from "../store/notes";

export {
  getAppVersion,
  getDesktopSession,
  makeDesktopShortcut,
  onDownloadFailed,
  onDownloadSaved,
  openExternalUrl,
} from "../shell";
export type { DesktopSession } from "../shell";

export interface ShortcutBinding {
  action: string;
  shortcut: string;
}

/** Registers the global shortcuts; resolves with those that could not be registered. */
export function applyShortcutBindings(bindings: ShortcutBinding[]): Promise<string[]> {
  return invokeCommand<string[]>("apply_shortcut_bindings", { bindings });
}

/** Hands the note to the native drag, which follows the pointer to another post-it window. */
export function beginNoteDrag(note: NoteRecord, sourceLabel: string): Promise<unknown> {
  return invokeCommand("begin_note_drag", { note, sourceLabel });
}
