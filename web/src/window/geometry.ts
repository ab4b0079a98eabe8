// Where a window goes: default sizes, the first grid of the post-it windows, the first place
// of quick windows and banners, and a saved geometry clamped into the monitor. Positions and
// sizes here are physical pixels except the configured default sizes, which are logical.

import { isPostItLabel } from "../context";

export interface Size {
  width: number;
  height: number;
}
export interface Point {
  x: number;
  y: number;
}
export type Rect = Point & Size;
export interface MonitorArea {
  position: Point;
  size: Size;
  scaleFactor: number;
}

const quickNumber = (label: string): number | null => {
  const match = /^quick-([2-9])$/.exec(label);
  return match ? Number(match[1]) : null;
};
const bannerNumber = (label: string): number | null => {
  const match = /^banner-([1-3])$/.exec(label);
  return match ? Number(match[1]) : null;
};
const categoryNumber = (label: string): number | null => {
  const match = /^category-([1-9])$/.exec(label);
  return match ? Number(match[1]) : null;
};

/** `main`, the quick windows and the banners get their default size once. */
export const usesSizePreset = (label: string): boolean =>
  label === "main" || quickNumber(label) !== null || bannerNumber(label) !== null;

/** The configured default size, in logical pixels. */
export function defaultWindowSize(label: string): Size | null {
  if (bannerNumber(label) !== null) return { width: 420, height: 120 };
  if (label === "main" || quickNumber(label) !== null) return { width: 360, height: 360 };
  return null;
}

export function toPhysical(size: Size, scaleFactor: number): Size {
  const scale = Number.isFinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1;
  return { width: Math.round(size.width * scale), height: Math.round(size.height * scale) };
}

export function minimumWindowSize(label: string): Size {
  if (isPostItLabel(label)) return { width: 220, height: 150 };
  if (label === "viewer") return { width: 400, height: 420 };
  return { width: 160, height: 120 };
}

/** A stored geometry, when all four members are finite numbers. */
export function parseGeometry(value: unknown): Rect | null {
  if (value === null || typeof value !== "object") return null;
  const { x, y, width, height } = value as Record<string, unknown>;
  const members = [x, y, width, height];
  if (!members.every((member) => typeof member === "number" && Number.isFinite(member))) return null;
  return { x: x as number, y: y as number, width: width as number, height: height as number };
}

/** The first layout of a post-it window: a column at the left and a 3 × 3 grid beside it. */
export function gridRect(label: string, monitor: MonitorArea): Rect | null {
  const { x: mx, y: my } = monitor.position;
  const { width: mw, height: mh } = monitor.size;
  const W = Math.max(600, mw - 20);
  const H = Math.max(420, mh - 68);
  const side = Math.round(W * 0.28);
  const cellW = Math.floor((W - side - 8 - 16) / 3);
  const cellH = Math.floor((H - 16) / 3);
  const left = mx + 10;
  const top = my + 10;
  if (label === "unclassified") return { x: left, y: top, width: side, height: H };
  const n = categoryNumber(label);
  if (n === null) return null;
  const column = (n - 1) % 3;
  const row = Math.floor((n - 1) / 3);
  return { x: left + side + 8 + column * (cellW + 8), y: top + row * (cellH + 8), width: cellW, height: cellH };
}

/** Where a window that was never placed goes, given its outer size. */
export function firstPosition(label: string, monitor: MonitorArea, size: Size): Point {
  const { x: mx, y: my } = monitor.position;
  const { width: mw, height: mh } = monitor.size;
  const banner = bannerNumber(label);
  if (banner !== null) {
    return { x: mx + Math.max(24, Math.round((mw - size.width) / 2)), y: my + 36 + (banner - 1) * 42 };
  }
  const offset = 24 * ((quickNumber(label) ?? 1) - 1);
  return { x: mx + mw - size.width - 24 - offset, y: my + mh - size.height - 72 - offset };
}

const clamp = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), high);

/** A saved geometry, at least the window's minimum and at most the monitor, inside it. */
export function clampGeometry(saved: Rect, label: string, monitor: MonitorArea): Rect {
  const { x: mx, y: my } = monitor.position;
  const { width: mw, height: mh } = monitor.size;
  const minimum = minimumWindowSize(label);
  const width = Math.min(Math.max(saved.width, minimum.width), mw);
  const height = Math.min(Math.max(saved.height, minimum.height), mh);
  return { x: clamp(saved.x, mx, mx + mw - width), y: clamp(saved.y, my, my + mh - height), width, height };
}
