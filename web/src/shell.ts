// The one module that knows how this page reaches the native side.
//
// Page -> native: one JSON message per call through the WebKit script message handler
// "plumquill"; its Promise resolves with the reply's JSON text (see `readReply`). Native -> page: the native side calls
// `window.__plumquill.deliver(event, payloadText)` for every event, in every window, with the
// payload's compact JSON text, members sorted by key at every depth.

import { errorText } from "./errors";

export type Unlisten = () => void;
export type EventHandler = (payload: unknown) => void | Promise<void>;
export type PayloadHandler = (payload: EventPayload) => void | Promise<void>;

/** An event's payload as it came: its JSON text, read into a value once, and only when a
 *  handler asks (after a save every window is sent the whole note store). */
export class EventPayload {
  #value: unknown;
  #read = false;

  constructor(readonly text: string) {}

  value(): unknown {
    if (!this.#read) {
      this.#value = JSON.parse(this.text);
      this.#read = true;
    }
    return this.#value;
  }

  /** Whether the payload is an object whose `key` member holds the number `value`, told
   *  from the text's end without reading the rest: the members come sorted by key, so this
   *  holds for the last member only. False for any other place or shape. */
  endsWithMember(key: string, value: number): boolean {
    const member = `${JSON.stringify(key)}:${JSON.stringify(value)}}`;
    return this.text.endsWith(`,${member}`) || this.text === `{${member}`;
  }
}

export interface Monitor {
  name: string | null;
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
}
export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface PhysicalSize {
  width: number;
  height: number;
}
/** A file the native side hands over: its bytes in base64, or null when it is over the
 *  attachment limit and was left unread. */
export interface ShellFile {
  name: string;
  mimeType: string;
  size: number;
  dataBase64: string | null;
}
/** Files dropped on the window from another program, and the point (CSS pixels) they landed on. */
export interface DroppedFiles {
  x: number;
  y: number;
  files: ShellFile[];
}

interface MessageHandler {
  postMessage(text: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { plumquill?: MessageHandler } };
    __plumquill?: {
      deliver(event: string, payloadText: string): void;
    };
  }
}

// Read synchronously, before anything else of the page runs.
const label = new URLSearchParams(location.search).get("window") ?? "";

const listeners = new Map<string, Set<PayloadHandler>>();

function runHandler(handler: PayloadHandler, payload: EventPayload): void {
  try {
    const result = handler(payload);
    if (result instanceof Promise) result.catch((error) => console.error(error));
  } catch (error) {
    console.error(error);
  }
}

// Defined at module evaluation, before the page's first await, so queued deliveries land.
window.__plumquill = {
  deliver(event: string, payloadText: string): void {
    const handlers = listeners.get(event);
    if (!handlers) return;
    const payload = new EventPayload(payloadText);
    for (const handler of [...handlers]) runHandler(handler, payload);
  },
};

/**
 * The native side's answer, the JSON text of `{"ok": result}` or `{"error": text}`, read
 * here so the page gets exactly what the native side wrote: members in their order, a
 * `__proto__` member as an ordinary member (JSON.parse makes own properties), an error
 * text whole. Rejects with the error text.
 */
export function readReply(text: unknown): unknown {
  if (typeof text !== "string") throw "the native side answered without a reply text";
  const reply: unknown = JSON.parse(text);
  if (typeof reply !== "object" || reply === null) throw "the native side answered without a reply object";
  if (Object.hasOwn(reply, "error")) throw errorText((reply as { error: unknown }).error);
  return (reply as { ok?: unknown }).ok ?? null;
}

/** The message's members sorted by key, the order the native side keeps them in, so that it
 *  never has to move a long `args` or `payload` past the others. */
function inKeyOrder(message: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(message).sort(([a], [b]) => (a < b ? -1 : 1)));
}

async function post(message: Record<string, unknown>): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.plumquill;
  if (!handler) throw "native bridge unavailable";
  let text: unknown;
  try {
    text = await handler.postMessage(JSON.stringify(inKeyOrder({ ...message, window: label })));
  } catch (error) {
    throw errorText(error);
  }
  return readReply(text);
}

function shellOp<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return post({ kind: "shell", op, args }) as Promise<T>;
}

/** The label of this page's window, fixed for the life of the page. */
export function currentWindow(): string {
  return label;
}

/** Calls a native command; rejects with its error text. */
export function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return post({ kind: "invoke", name, args }) as Promise<T>;
}

/** Sends an event to every window, this one included. */
export async function emitEvent(event: string, payload: unknown = null): Promise<void> {
  await post({ kind: "emit", event, payload });
}

/** Registers a handler for an event's payload as it came; resolves with the function that
 *  removes it. */
export async function listenEventPayload(event: string, handler: PayloadHandler): Promise<Unlisten> {
  let handlers = listeners.get(event);
  if (!handlers) listeners.set(event, (handlers = new Set()));
  const own: PayloadHandler = (payload) => handler(payload);
  handlers.add(own);
  return () => {
    handlers.delete(own);
  };
}

/** Registers a handler for an event's payload value; resolves with the function that removes it. */
export function listenEvent(event: string, handler: EventHandler): Promise<Unlisten> {
  return listenEventPayload(event, (payload) => handler(payload.value()));
}

export function startWindowDrag(): Promise<null> {
  return shellOp("startDragging");
}

/** Names this window on the desktop (window lists and switchers). */
export function setWindowTitle(title: string): Promise<null> {
  return shellOp("setTitle", { title });
}

export function openExternalUrl(url: string): Promise<null> {
  return shellOp("openUrl", { url });
}

export function getAppVersion(): Promise<string> {
  return shellOp("appVersion");
}

export function isAutostartEnabled(): Promise<boolean> {
  return shellOp("autostartIsEnabled");
}

export function enableAutostart(): Promise<null> {
  return shellOp("autostartEnable");
}

export function disableAutostart(): Promise<null> {
  return shellOp("autostartDisable");
}

/** What the desktop session offers: whether the quick-note shortcut has to be made in the
 *  desktop's own settings (GNOME on Wayland) and whether a tray shows the program's icon. */
export interface DesktopSession {
  shortcut: "not-needed" | "offered" | "made";
  tray: boolean;
}

export function getDesktopSession(): Promise<DesktopSession> {
  return shellOp("desktopSession");
}

export function makeDesktopShortcut(): Promise<null> {
  return shellOp("makeDesktopShortcut");
}

export function currentMonitor(): Promise<Monitor | null> {
  return shellOp("currentMonitor");
}

export function getWindowPosition(): Promise<PhysicalPosition> {
  return shellOp("outerPosition");
}

export function getWindowSize(): Promise<PhysicalSize> {
  return shellOp("outerSize");
}

export function setWindowPosition(x: number, y: number): Promise<null> {
  return shellOp("setPosition", { x, y });
}

export function setWindowSize(width: number, height: number): Promise<null> {
  return shellOp("setSize", { width, height });
}

export function onWindowMoved(handler: (position: PhysicalPosition) => void): Promise<Unlisten> {
  return listenEvent("plumquill://window-moved", (payload) => handler(payload as PhysicalPosition));
}

export function onWindowResized(handler: (size: PhysicalSize) => void): Promise<Unlisten> {
  return listenEvent("plumquill://window-resized", (payload) => handler(payload as PhysicalSize));
}

/** The picture on the clipboard, which the web view's paste event does not carry; null when
 *  the clipboard holds none. */
export function readClipboardPicture(): Promise<ShellFile | null> {
  return shellOp("clipboardPicture");
}

/** A download this page started was saved, at this path. */
export function onDownloadSaved(handler: (path: string) => void): Promise<Unlisten> {
  return listenEvent("plumquill://download-saved", (payload) => handler(String(payload)));
}

/** A download this page started that could not be saved, with the reason. */
export function onDownloadFailed(handler: (reason: string) => void): Promise<Unlisten> {
  return listenEvent("plumquill://download-failed", (payload) => handler(String(payload)));
}

/** Files from another program dragged over the page, at this point of it. */
export function onFilesDragged(handler: (point: { x: number; y: number }) => void): Promise<Unlisten> {
  return listenEvent("plumquill://files-dragged", (payload) => handler(payload as { x: number; y: number }));
}

/** Those files left the page, or are about to be dropped on it. */
export function onFilesDragLeft(handler: () => void): Promise<Unlisten> {
  return listenEvent("plumquill://files-drag-left", () => handler());
}

export function onFilesDropped(handler: (drop: DroppedFiles) => void): Promise<Unlisten> {
  return listenEvent("plumquill://files-dropped", (payload) => handler(payload as DroppedFiles));
}
