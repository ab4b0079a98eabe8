// Window geometry: the placement math on a 1920 × 1080 monitor and the restore steps.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";

const shell = vi.hoisted(() => ({
  monitor: null as unknown,
  size: { width: 360, height: 360 },
  calls: [] as [string, ...number[]][],
}));

vi.mock("../../src/shell", () => ({
  currentMonitor: async () => shell.monitor,
  getWindowSize: async () => shell.size,
  getWindowPosition: async () => ({ x: 5, y: 6 }),
  setWindowSize: async (width: number, height: number) => void shell.calls.push(["size", width, height]),
  setWindowPosition: async (x: number, y: number) => void shell.calls.push(["position", x, y]),
  onWindowMoved: async () => () => undefined,
  onWindowResized: async () => () => undefined,
  listenEvent: async () => () => undefined,
}));

const { clampGeometry, defaultWindowSize, firstPosition, gridRect, parseGeometry, toPhysical } = await import("../../src/window/geometry");
const { restoreWindowGeometry } = await import("../../src/window/windowGeometry");
const { initContext } = await import("../../src/context");

const monitor = (width = 1920, height = 1080, scaleFactor = 1, x = 0, y = 0) => ({
  name: "M",
  position: { x, y },
  size: { width, height },
  scaleFactor,
});

describe("placement math", () => {
  it.each([
    ["unclassified", monitor(), { x: 10, y: 10, width: 532, height: 1012 }],
    ["category-1", monitor(), { x: 550, y: 10, width: 448, height: 332 }],
    ["category-5", monitor(), { x: 1006, y: 350, width: 448, height: 332 }],
    ["category-9", monitor(), { x: 1462, y: 690, width: 448, height: 332 }],
    // A low monitor: the grid keeps its minimum height and is taller than the monitor.
    ["unclassified", monitor(1280, 400), { x: 10, y: 10, width: 353, height: 420 }],
    ["category-3", monitor(1920, 1080, 1, -1920, 0), { x: -1920 + 1462, y: 10, width: 448, height: 332 }],
  ])("the first grid puts %s at its cell", (label, area, rect) => {
    expect(gridRect(label, area)).toEqual(rect);
  });

  it("category-9 ends at the right edge 1910 and the bottom edge 1022", () => {
    const cell = gridRect("category-9", monitor())!;
    expect([cell.x + cell.width, cell.y + cell.height]).toEqual([1910, 1022]);
  });

  it.each([
    ["quick-3", { width: 360, height: 360 }, { x: 1488, y: 600 }],
    ["main", { width: 360, height: 360 }, { x: 1536, y: 648 }],
    ["quick-9", { width: 360, height: 360 }, { x: 1344, y: 456 }],
    ["viewer", { width: 480, height: 640 }, { x: 1416, y: 368 }],
    ["banner-2", { width: 420, height: 120 }, { x: 750, y: 78 }],
    ["banner-3", { width: 1900, height: 120 }, { x: 24, y: 120 }],
  ])("a never placed %s goes to its first place", (label, size, point) => {
    expect(firstPosition(label, monitor(), size)).toEqual(point);
  });

  it.each([
    ["quick-2", { x: -500, y: 50, width: 100, height: 100 }, { x: 0, y: 50, width: 160, height: 120 }],
    ["viewer", { x: 300, y: 10, width: 2500, height: 500 }, { x: 0, y: 10, width: 1920, height: 500 }],
    ["category-4", { x: 1900, y: 1070, width: 10, height: 10 }, { x: 1700, y: 930, width: 220, height: 150 }],
    ["main", { x: 100, y: 200, width: 300, height: 300 }, { x: 100, y: 200, width: 300, height: 300 }],
  ])("a saved %s geometry is clamped into the monitor", (label, saved, rect) => {
    expect(clampGeometry(saved, label, monitor())).toEqual(rect);
  });

  it.each([
    [{ x: 10, y: 10, width: 300 }, null],
    [{ x: 10, y: 10, width: 300, height: Infinity }, null],
    [{ x: "10", y: 10, width: 300, height: 200 }, null],
    ["text", null],
    [{ x: 1, y: 2, width: 3, height: 4, extra: true }, { x: 1, y: 2, width: 3, height: 4 }],
  ])("geometry %j reads as %j", (value, expected) => {
    expect(parseGeometry(value)).toEqual(expected);
  });

  it("default sizes are logical and scale to physical pixels", () => {
    expect([defaultWindowSize("main"), defaultWindowSize("quick-9"), defaultWindowSize("banner-1"), defaultWindowSize("viewer")]).toEqual([
      { width: 360, height: 360 },
      { width: 360, height: 360 },
      { width: 420, height: 120 },
      null,
    ]);
    expect(toPhysical({ width: 420, height: 120 }, 1.5)).toEqual({ width: 630, height: 180 });
    expect(toPhysical({ width: 360, height: 360 }, 1)).toEqual({ width: 360, height: 360 });
  });
});

describe("restoreWindowGeometry", () => {
  let storage: MemoryStorage;

  beforeEach(() => {
    storage = installStorage();
    shell.calls = [];
    shell.monitor = monitor();
    shell.size = { width: 360, height: 360 };
  });

  const restore = async (label: string) => {
    initContext(label, []);
    await restoreWindowGeometry();
    return shell.calls;
  };
  const geometry = (label: string, rect: object) =>
    storage.setItem(`plumquill-window-geometry:${label}`, JSON.stringify(rect));

  it("the first grid layout applies once, whatever is saved, and is remembered", async () => {
    geometry("category-5", { x: 1, y: 1, width: 900, height: 900 });
    expect(await restore("category-5")).toEqual([["size", 448, 332], ["position", 1006, 350]]);
    expect(JSON.parse(storage.getItem("plumquill-window-geometry:category-5")!)).toEqual({ x: 1006, y: 350, width: 448, height: 332 });
    expect(storage.getItem("plumquill-category-grid-v1:category-5")).toBe("1");
    geometry("category-5", { x: 40, y: 50, width: 300, height: 200 });
    shell.calls = [];
    expect(await restore("category-5")).toEqual([["size", 300, 200], ["position", 40, 50]]);
  });

  it("a never placed quick window takes its place from its outer size and sets the preset flag", async () => {
    expect(await restore("quick-3")).toEqual([["position", 1488, 600]]);
    expect(storage.getItem("plumquill-size-preset-v5:quick-3")).toBe("1");
  });

  it.each([
    [1, [["size", 360, 360], ["position", 300, 200]]],
    [2, [["size", 720, 720], ["position", 300, 200]]],
  ])("main saved without the preset flag opens at its place with the default size (scale %d)", async (scale, calls) => {
    shell.monitor = monitor(3840, 2160, scale);
    geometry("main", { x: 300, y: 200, width: 500, height: 260 });
    expect(await restore("main")).toEqual(calls);
    expect(storage.getItem("plumquill-size-preset-v5:main")).toBe("1");
    shell.calls = [];
    expect(await restore("main")).toEqual([["size", 500, 260], ["position", 300, 200]]);
  });

  it("without a monitor nothing moves", async () => {
    shell.monitor = null;
    geometry("viewer", { x: 1, y: 2, width: 500, height: 500 });
    expect(await restore("viewer")).toEqual([]);
  });
});
