// Each window's page remembers its window's place and size and puts them back at load.
import {
  currentMonitor,
  getWindowPosition,
  getWindowSize,
  listenEvent,
  onWindowMoved,
  onWindowResized,
  setWindowPosition,
  setWindowSize,
} from "../shell";
import { errorText } from "../errors";
import { context, isPostItLabel } from "../context";
import { byId } from "../dom";
import { readJson, readText } from "../store/storage";
import { texts } from "../texts";
import {
  clampGeometry,
  defaultWindowSize,
  firstPosition,
  gridRect,
  parseGeometry,
  toPhysical,
  usesSizePreset,
  type Rect,
} from "./geometry";

export const GEOMETRY_KEY = "plumquill-window-geometry:";
export const PRESET_KEY = "plumquill-size-preset-v5:";
export const GRID_KEY = "plumquill-category-grid-v1:";
const SAVE_DELAY = 250;

let saveTimer: ReturnType<typeof setTimeout> | undefined;
let savingPaused = false;

const key = (prefix: string): string => prefix + context.label;

function storeGeometry(rect: Rect): void {
  localStorage.setItem(key(GEOMETRY_KEY), JSON.stringify(rect));
}

/** The saved geometry; a window with a default size takes it once instead of the saved one. */
export function loadSavedGeometry(scaleFactor: number): Rect | null {
  const saved = parseGeometry(readJson(key(GEOMETRY_KEY)));
  if (!saved) return null;
  const preset = defaultWindowSize(context.label);
  if (!preset || !usesSizePreset(context.label) || readText(key(PRESET_KEY)) === "1") return saved;
  localStorage.setItem(key(PRESET_KEY), "1");
  return { x: saved.x, y: saved.y, ...toPhysical(preset, scaleFactor) };
}

export async function restoreWindowGeometry(): Promise<void> {
  const monitor = await currentMonitor();
  const saved = loadSavedGeometry(monitor?.scaleFactor ?? 1);
  if (!monitor) return;
  const label = context.label;
  if (isPostItLabel(label) && readText(key(GRID_KEY)) !== "1") {
    const cell = gridRect(label, monitor)!;
    await setWindowSize(cell.width, cell.height);
    await setWindowPosition(cell.x, cell.y);
    storeGeometry(cell);
    localStorage.setItem(key(GRID_KEY), "1");
    return;
  }
  if (!saved) {
    const size = await getWindowSize();
    if (usesSizePreset(label)) localStorage.setItem(key(PRESET_KEY), "1");
    const place = firstPosition(label, monitor, size);
    await setWindowPosition(place.x, place.y);
    return;
  }
  const rect = clampGeometry(saved, label, monitor);
  await setWindowSize(rect.width, rect.height);
  await setWindowPosition(rect.x, rect.y);
}

export function scheduleGeometrySave(): void {
  if (savingPaused) return;
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = undefined;
    Promise.all([getWindowPosition(), getWindowSize()])
      .then(([position, size]) => storeGeometry({ x: position.x, y: position.y, width: size.width, height: size.height }))
      .catch(() => undefined);
  }, SAVE_DELAY);
}

/** Restores the saved geometry and starts saving it; `onResized` runs after each resize. */
export async function initWindowGeometry(onResized: () => void): Promise<void> {
  await restoreWindowGeometry();
  await onWindowMoved(scheduleGeometrySave);
  await onWindowResized(() => {
    scheduleGeometrySave();
    onResized();
  });
}

/** "board-layout": true pauses the saving (dropping a pending save), false resumes it. */
export function listenBoardLayout(): Promise<unknown> {
  return listenEvent("board-layout", (payload) => {
    if (payload === true) {
      savingPaused = true;
      clearTimeout(saveTimer);
      saveTimer = undefined;
    } else if (payload === false) savingPaused = false;
  });
}

/** The reset button: back to the configured size, in the monitor's scale. */
export async function resetWindowSize(): Promise<void> {
  const preset = defaultWindowSize(context.label);
  if (!preset) return;
  const status = byId("statusText");
  try {
    const monitor = await currentMonitor();
    const size = toPhysical(preset, monitor?.scaleFactor ?? 1);
    await setWindowSize(size.width, size.height);
    const position = await getWindowPosition();
    localStorage.setItem(key(PRESET_KEY), "1");
    storeGeometry({ x: position.x, y: position.y, ...size });
    status.textContent = texts.sizeRestored(preset.width, preset.height);
  } catch (error) {
    status.textContent = texts.sizeRestoreFailed(errorText(error));
  }
}
