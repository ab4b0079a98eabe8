// The quick area's inputs: attachment limits and strip, keys, title bar, reset button,
// style toolbar and its toast, banner centring, and post-it drops.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { deliverFiles, resetPage, storedNotes, storedQueue, textOf, type FileSpec } from "./quickSupport";

let harness: Harness;
let main: Page;

const MiB10 = 10 * 1024 * 1024;
const pictures = (count: number, size = 16): FileSpec[] =>
  Array.from({ length: count }, (_, index) => ({ name: `p${index}.png`, type: "image/png", size }));
const documents = (count: number, size = 16): FileSpec[] =>
  Array.from({ length: count }, (_, index) => ({ name: `d${index}.pdf`, type: "application/pdf", size }));

beforeAll(async () => {
  harness = await openHarness();
  main = await harness.fake.open(harness.server.origin, "main");
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  await harness.fake.deliveriesDone();
  await resetPage(main);
  harness.fake.calls.length = 0;
  harness.fake.shellCalls.length = 0;
});

const strip = (page: Page) =>
  page.evaluate(() => ({
    shown: document.getElementById("quickImagePreview")!.classList.contains("show"),
    images: document.querySelectorAll("#quickImagePreview .quick-image-item").length,
    files: [...document.querySelectorAll("#quickImagePreview .quick-file-item span")].map((span) => span.textContent),
  }));

describe("pending attachments of the quick area", () => {
  const LIMITS: { name: string; before?: FileSpec[]; drop: FileSpec[]; images: number; files: number; status: string }[] = [
    { name: "seven pictures at once: the first six", drop: pictures(7), images: 6, files: 0, status: "6장의 사진 첨부됨 · Ctrl+Enter로 저장" },
    {
      name: "two considered while four are pending; the first is too large and is not replaced",
      before: pictures(4),
      drop: [{ name: "big.png", type: "image/png", size: MiB10 + 1 }, ...pictures(3)],
      images: 5,
      files: 0,
      status: "5장의 사진 첨부됨 · Ctrl+Enter로 저장",
    },
    { name: "exactly 10 MiB is accepted", drop: pictures(1, MiB10), images: 1, files: 0, status: "1장의 사진 첨부됨 · Ctrl+Enter로 저장" },
    {
      name: "two pictures and a PDF: the file count is shown last",
      drop: [...pictures(1), ...documents(1), ...pictures(1)],
      images: 2,
      files: 1,
      status: "1개의 파일 첨부됨 · Ctrl+Enter로 저장",
    },
    { name: "four files: the first three", drop: documents(4), images: 0, files: 3, status: "3개의 파일 첨부됨 · Ctrl+Enter로 저장" },
    { name: "a file over 10 MiB is skipped", drop: documents(1, MiB10 + 1), images: 0, files: 0, status: "0개의 파일 첨부됨 · Ctrl+Enter로 저장" },
  ];

  it.each(LIMITS)("$name", async (row) => {
    if (row.before) await deliverFiles(main, ".content-area", row.before);
    expect(await deliverFiles(main, ".content-area", row.drop)).toBe(true);
    const shown = await strip(main);
    expect([shown.images, shown.files.length]).toEqual([row.images, row.files]);
    expect(shown.shown).toBe(row.images + row.files > 0);
    expect(await textOf(main, "statusText")).toBe(row.status);
  });

  it("the chooser takes pictures and files; a text paste is left to the text box", async () => {
    await main.setInputFiles("#quickFileInput", [
      { name: "a.png", mimeType: "image/png", buffer: Buffer.from("png") },
      { name: "b.txt", mimeType: "text/plain", buffer: Buffer.from("txt") },
    ]);
    expect(await strip(main)).toEqual({ shown: true, images: 1, files: ["첨부 · b.txt"] });
    expect(await main.evaluate(() => (document.getElementById("quickFileInput") as HTMLInputElement).value)).toBe("");
    const prevented = await main.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "붙여넣은 글");
      const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      document.getElementById("noteInput")!.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(prevented).toBe(false);
    expect((await strip(main)).images).toBe(1);
  });

  it("file names show as text, and removing an item redraws and refocuses the text box", async () => {
    const hostile = '<img src=x onerror="document.body.dataset.owned=1">.txt';
    await deliverFiles(main, ".content-area", [...pictures(1), { name: hostile, type: "text/plain" }]);
    expect((await strip(main)).files).toEqual([`첨부 · ${hostile}`]);
    await main.click("#quickImagePreview .quick-image-item button[aria-label='첨부 이미지 제거']");
    expect(await strip(main)).toEqual({ shown: true, images: 0, files: [`첨부 · ${hostile}`] });
    expect(await main.evaluate(() => document.activeElement?.id)).toBe("noteInput");
    await main.click("#quickImagePreview .quick-file-item button[title='첨부 파일 제거']");
    expect(await strip(main)).toEqual({ shown: false, images: 0, files: [] });
    expect(await main.evaluate(() => document.body.dataset.owned)).toBeUndefined();
  });

  it("a file drag marks the drop zone until it leaves", async () => {
    const marks = await main.evaluate(() => {
      const zone = document.querySelector(".content-area")!;
      const data = new DataTransfer();
      data.items.add(new File(["x"], "x.png", { type: "image/png" }));
      const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
      zone.dispatchEvent(over);
      const marked = zone.classList.contains("image-drag-over");
      zone.dispatchEvent(new DragEvent("dragleave", { dataTransfer: data, bubbles: true }));
      return [over.defaultPrevented, marked, zone.classList.contains("image-drag-over")];
    });
    expect(marks).toEqual([true, true, false]);
  });
});

describe("quick-mode keys and window controls", () => {
  it("Escape hides the window and takes the key; Meta+Enter saves like Ctrl+Enter", async () => {
    await main.focus("#noteInput");
    await main.keyboard.press("Escape");
    await expect.poll(() => harness.fake.callsOf("hide_window", "main").length).toBe(1);
    // Left to the web view, the key would go on to a window that is already hidden.
    const taken = await main.evaluate(() => {
      const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
      document.getElementById("noteInput")!.dispatchEvent(escape);
      return escape.defaultPrevented;
    });
    expect(taken).toBe(true);
    // Taking it, the page hides the window again.
    await expect.poll(() => harness.fake.callsOf("hide_window", "main").length).toBe(2);
    await main.fill("#noteInput", "meta");
    await main.keyboard.press("Meta+Enter");
    await expect.poll(async () => (await storedNotes(main)).map((note) => note.content)).toEqual(["meta"]);
    // The save hides the window a moment later; the next case counts its own hides.
    await expect.poll(() => harness.fake.callsOf("hide_window", "main").length).toBe(3);
  });

  it("the close button hides; the title bar drags the window except from its buttons", async () => {
    await main.evaluate(() => document.getElementById("closeButton")!.click());
    await expect.poll(() => harness.fake.callsOf("hide_window", "main").length).toBe(1);
    const press = (selector: string, button = 0) =>
      main.evaluate(
        ([selector, button]) =>
          document.querySelector(selector)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: button as number })),
        [selector, button] as const,
      );
    await press("#titleBar");
    await press("#fontBoldButton");
    await press("#titleBar", 2);
    await expect.poll(() => harness.fake.shellCalls.filter((call) => call.op === "startDragging").length).toBe(1);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(harness.fake.shellCalls.filter((call) => call.op === "startDragging")).toHaveLength(1);
  });

  it("the reset button restores the default size in the monitor's scale", async () => {
    const quick2 = await harness.fake.open(harness.server.origin, "quick-2");
    for (const scaleFactor of [1, 2]) {
      harness.fake.monitor = { name: "FAKE-1", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor };
      harness.fake.shellCalls.length = 0;
      await quick2.evaluate(() => document.getElementById("resetSizeButton")!.click());
      await expect.poll(() => textOf(quick2, "statusText")).toBe("기본 크기 360 × 360로 복원됨");
      const size = 360 * scaleFactor;
      expect(harness.fake.shellCalls.find((call) => call.op === "setSize")?.args).toEqual({ width: size, height: size });
      const saved = await quick2.evaluate(() => [
        JSON.parse(localStorage.getItem("plumquill-window-geometry:quick-2")!),
        localStorage.getItem("plumquill-size-preset-v5:quick-2"),
      ]);
      expect(saved).toEqual([expect.objectContaining({ width: size, height: size }), "1"]);
      await quick2.evaluate(() => (document.getElementById("statusText")!.textContent = ""));
    }
    harness.fake.monitor = { name: "FAKE-1", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 };
    await quick2.close();
  });

  it("a window focus in quick mode puts the focus back into the text box", async () => {
    await main.evaluate(() => document.getElementById("fontBoldButton")!.focus());
    await main.evaluate(() => window.dispatchEvent(new FocusEvent("focus")));
    await expect.poll(() => main.evaluate(() => document.activeElement?.id)).toBe("noteInput");
  });
});

describe("the quick style toolbar", () => {
  const style = (page: Page) =>
    page.evaluate(() => {
      const box = document.getElementById("noteInput")!;
      return {
        stored: JSON.parse(localStorage.getItem("plumquill-text-style:" + new URLSearchParams(location.search).get("window"))!),
        drawn: [box.style.fontSize, box.style.fontWeight, box.style.color],
        bold: document.getElementById("fontBoldButton")!.classList.contains("active"),
        dots: [...document.querySelectorAll("#quickStyleToolbar .font-color-dot.active")].map((dot) => (dot as HTMLElement).dataset.fontColor),
      };
    });

  it("loads a stored style clamped, in banners with the size default of 16", async () => {
    await main.evaluate(() => {
      localStorage.setItem("plumquill-text-style:quick-5", JSON.stringify({ fontSize: 50, bold: 1, color: "#c62828" }));
      localStorage.setItem("plumquill-text-style:banner-2", JSON.stringify({ fontSize: "big" }));
      localStorage.removeItem("plumquill-text-style:banner-3");
    });
    const rows: [string, object][] = [
      ["quick-5", { stored: { fontSize: 40, bold: true, color: "#c62828" }, drawn: ["40px", "700", "rgb(198, 40, 40)"], bold: true, dots: ["#c62828"] }],
      ["banner-2", { stored: { fontSize: 16, bold: false, color: "#302c20" }, drawn: ["16px", "400", "rgb(48, 44, 32)"], bold: false, dots: ["#302c20"] }],
      ["banner-3", { stored: { fontSize: 32, bold: true, color: "#302c20" }, drawn: ["32px", "700", "rgb(48, 44, 32)"], bold: true, dots: ["#302c20"] }],
    ];
    for (const [label, expected] of rows) {
      const page = await harness.fake.open(harness.server.origin, label);
      expect(await style(page)).toEqual(expected);
      await page.close();
    }
  });

  it("size steps stop at 12 and 40, each shows the toast that hides 1.1 s after the last change", async () => {
    const page = await harness.fake.open(harness.server.origin, "quick-6");
    // The clock belongs to the whole context: it runs freely again at the end.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    const toast = () => page.evaluate(() => [document.getElementById("quickFontSizeToast")!.textContent, document.getElementById("quickFontSizeToast")!.classList.contains("show")]);
    for (let press = 0; press < 3; press += 1) await page.click("#fontSmallerButton", { force: true });
    expect((await style(page)).stored.fontSize).toBe(12);
    expect(await toast()).toEqual(["12px", true]);
    await page.clock.runFor(1_000);
    for (let press = 0; press < 15; press += 1) await page.evaluate(() => document.getElementById("fontLargerButton")!.click());
    expect((await style(page)).stored.fontSize).toBe(40);
    expect(await toast()).toEqual(["40px", true]);
    await page.clock.runFor(1_099);
    expect((await toast())[1]).toBe(true);
    await page.clock.runFor(1);
    expect((await toast())[1]).toBe(false);
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("noteInput");

    await page.evaluate(() => document.getElementById("fontBoldButton")!.click());
    await page.evaluate(() => document.querySelector<HTMLElement>("[data-font-color='#1565c0']")!.click());
    expect(await style(page)).toEqual({
      stored: { fontSize: 40, bold: true, color: "#1565c0" },
      drawn: ["40px", "700", "rgb(21, 101, 192)"],
      bold: true,
      dots: ["#1565c0"],
    });
    await page.fill("#noteInput", "파랑");
    await page.keyboard.press("Control+Enter");
    await expect.poll(async () => (await storedNotes(page))[0]?.textStyle).toEqual({ fontSize: 40, bold: true, color: "#1565c0" });
    await page.clock.resume();
    await page.close();
  });

  it("a banner centres its text, shifted up by half the title bar, also after shrinking", async () => {
    const page = await harness.fake.open(harness.server.origin, "banner-1");
    const measure = () =>
      page.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = document.getElementById("noteInput") as HTMLTextAreaElement;
        const style = getComputedStyle(box);
        return {
          top: parseFloat(style.paddingTop),
          bottom: parseFloat(style.paddingBottom),
          shift: Math.round(document.getElementById("titleBar")!.offsetHeight / 2),
          box: box.getBoundingClientRect().bottom,
          window: innerHeight,
          text: box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
          line: parseFloat(style.lineHeight),
        };
      });
    await page.fill("#noteInput", "한 줄");
    const tall = await measure();
    await page.setViewportSize({ width: 420, height: 120 });
    await harness.fake.emitFromNative("plumquill://window-resized", { width: 420, height: 120 });
    const one = await measure();
    for (const shown of [tall, one]) {
      expect(shown.bottom - shown.top).toBe(2 * shown.shift);
      expect(Math.abs(shown.text - shown.line)).toBeLessThanOrEqual(1);
      expect(shown.box).toBeLessThanOrEqual(shown.window);
    }
    expect(one.top).toBeLessThan(tall.top);
    await page.fill("#noteInput", "첫 줄\n둘째 줄");
    const two = await measure();
    expect(Math.abs(two.text - 2 * two.line)).toBeLessThanOrEqual(1);
    expect(two.top).toBeLessThan(one.top);
    await page.close();
  });
});

describe("notes from files dropped on a post-it window", () => {
  let postIt: Page;
  let viewer: Page;

  beforeAll(async () => {
    await main.evaluate(() =>
      localStorage.setItem("plumquill-category-composer-style:category-3", JSON.stringify({ fontSize: 20, bold: true, color: "#2e7d32" })),
    );
    postIt = await harness.fake.open(harness.server.origin, "category-3");
    viewer = await harness.fake.open(harness.server.origin, "viewer");
  });

  const ROWS: { name: string; drop: FileSpec[]; content?: string; kinds?: string[]; status?: string }[] = [
    { name: "a PNG becomes a photo note named .jpg", drop: [{ name: "s.png", type: "image/png" }], content: "사진 메모", kinds: ["image"] },
    {
      name: "seven pictures and four files: six and three, the note named after the first file",
      drop: [...documents(4), ...pictures(7)],
      content: "첨부 · d0.pdf",
      kinds: [...Array(6).fill("image"), ...Array(3).fill("file")],
    },
    { name: "one picture over 10 MiB: no note, the size message stays", drop: pictures(1, MiB10 + 1), status: "첨부 파일 하나는 10MB 이하만 저장할 수 있습니다." },
    { name: "one file over 10 MiB: no note", drop: documents(1, MiB10 + 1), status: "파일 하나는 10MB 이하만 저장할 수 있습니다." },
  ];

  it.each(ROWS)("$name", async (row) => {
    await deliverFiles(postIt, "#notesList", row.drop);
    if (!row.content) {
      await expect.poll(() => textOf(postIt, "viewerStatus")).toBe(row.status);
      expect(await storedNotes(postIt)).toEqual([]);
      return;
    }
    // The window's own broadcast then replaces the status with its count line.
    await expect.poll(async () => (await storedNotes(postIt)).length, { timeout: 20_000 }).toBe(1);
    await expect.poll(() => textOf(postIt, "viewerStatus")).toBe("1개의 메모");
    const [note] = await storedNotes(postIt);
    expect(note).toMatchObject({ content: row.content, category: "카테고리 3", revision: 1, textStyle: { fontSize: 20, bold: true, color: "#2e7d32" } });
    expect(note.imageIds.map((id: string) => note.attachmentMeta[id].kind)).toEqual(row.kinds);
    for (const id of note.imageIds.filter((id: string) => id.startsWith("image-"))) {
      expect(note.attachmentMeta[id]).toMatchObject({ name: `plumquill-${id}.jpg`, mimeType: "image/png" });
    }
    expect(await storedQueue(postIt)).toEqual([]);
  });

  it("a picture pasted outside a text field makes a note; pastes in the composer or the viewer do not", async () => {
    await deliverFiles(postIt, "#categoryComposer", pictures(1), "paste");
    await deliverFiles(viewer, "#notesList", pictures(1), "paste");
    await deliverFiles(viewer, "#notesList", pictures(1), "drop");
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(await storedNotes(postIt)).toEqual([]);
    expect(await deliverFiles(postIt, "#notesList", pictures(1), "paste")).toBe(true);
    await expect.poll(async () => (await storedNotes(postIt)).map((note) => note.content)).toEqual(["사진 메모"]);
  });
});
