// A note's pictures and files in a real viewer page: frames and their remembered sizes, a
// picture that cannot be fetched, the lightbox, and what each file button does.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { note, row, seed, storedNotes, textOf } from "./listSupport";

let harness: Harness;
let viewer: Page;
let png: string; // a 200 × 100 picture, base64

beforeAll(async () => {
  harness = await openHarness();
  viewer = await harness.fake.open(harness.server.origin, "viewer");
  png = await viewer.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 200;
    canvas.height = 100;
    canvas.getContext("2d")!.fillRect(0, 0, 200, 100);
    return canvas.toDataURL("image/png").split(",")[1];
  });
  await viewer.clock.install();
  await viewer.clock.pauseAt(Date.now() + 60_000);
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  await viewer.evaluate(() => {
    document.getElementById("imageLightboxClose")!.click();
    for (const key of ["plumquill-cloud-session-v1", "plumquill-web-app-url", "plumquill-api-token"]) localStorage.removeItem(key);
  });
  await viewer.clock.runFor(1_000);
  harness.fake.calls.length = 0;
});

// Each case has notes of its own: a row's expanded state outlives its renderings.
let caseNumber = 0;
let pics = "";
beforeEach(() => {
  caseNumber += 1;
  pics = `pics-${caseNumber}`;
});

const picture = (index: number) => `${row(pics)} .note-image-frame:nth-child(${index}) img`;
const frameBox = (index: number) =>
  viewer.evaluate((index) => {
    const frame = document.querySelectorAll<HTMLElement>(".note-image-frame")[index];
    const box = frame.getBoundingClientRect();
    return { width: Math.round(box.width), height: Math.round(box.height), classes: frame.className, title: frame.title, text: frame.textContent };
  }, index);
/** Resolves once the page's frame watchers have seen the frames' present sizes: a watcher made
 *  now is told in the same rendering step, after the page's own. */
const framesSeen = () =>
  viewer.evaluate(
    () =>
      new Promise<void>((resolve) => {
        const watcher = new ResizeObserver(() => {
          watcher.disconnect();
          resolve();
        });
        for (const frame of document.querySelectorAll(".note-image-frame")) watcher.observe(frame);
      }),
  );
const revision = () => viewer.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1"));

async function showPictures(layouts: Record<string, unknown> = {}): Promise<void> {
  harness.fake.attachments.set("image-wide", { mimeType: "image/png", dataBase64: png });
  harness.fake.attachments.set("image-small", { mimeType: "image/png", dataBase64: png });
  await seed(viewer, [
    note(pics, {
      imageIds: ["image-wide", "image-small"],
      imageLayouts: layouts,
      attachmentMeta: { "image-wide": { kind: "image", name: "사진.jpg", mimeType: "image/png", size: 9 } },
    }),
  ]);
  await viewer.click(`${row(pics)} p`);
  await viewer.clock.runFor(250);
  await expect.poll(() => viewer.evaluate(() => [...document.querySelectorAll<HTMLImageElement>(".note-image-frame img")].filter((img) => img.naturalWidth > 0).length)).toBe(2);
}

describe("picture frames", () => {
  it("take a saved size of at least 90 × 70, or the picture's proportions, and remember sizes only when they change", async () => {
    await showPictures({ "image-small": { width: 50, height: 40 } });
    const width = await viewer.evaluate(() => Math.min(320, Math.max(140, document.querySelector<HTMLElement>(".note-images")!.clientWidth || 260)));
    expect(await frameBox(0)).toMatchObject({ width, height: Math.round(width / 2) });
    expect(await frameBox(1)).toMatchObject({ width: 90, height: 70 });

    await framesSeen();
    await viewer.clock.runFor(300);
    const [stored] = await storedNotes(viewer);
    expect(stored.imageLayouts).toEqual({ "image-wide": { width, height: Math.round(width / 2) }, "image-small": { width: 90, height: 70 } });
    expect(await viewer.evaluate(() => JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]"))).toEqual([]);

    // Drawn again: the same sizes, nothing written.
    const before = await revision();
    await seed(viewer, [stored]);
    await expect.poll(() => viewer.evaluate(() => [...document.querySelectorAll<HTMLImageElement>(".note-image-frame img")].filter((img) => img.naturalWidth > 0).length)).toBe(2);
    await framesSeen();
    await viewer.clock.runFor(300);
    expect(await frameBox(1)).toMatchObject({ width: 90, height: 70 });
    expect(await revision()).toBe(String(Number(before) + 1)); // the seed's own write only

    // The user drags the corner: the new size is remembered 250 ms after the last change.
    await viewer.evaluate(() => (document.querySelectorAll<HTMLElement>(".note-image-frame")[1].style.width = "150px"));
    await framesSeen();
    await viewer.clock.runFor(100);
    await viewer.evaluate(() => (document.querySelectorAll<HTMLElement>(".note-image-frame")[1].style.width = "170px"));
    await framesSeen();
    await viewer.clock.runFor(300);
    expect((await storedNotes(viewer))[0].imageLayouts["image-small"]).toEqual({ width: 170, height: 70 });
  });

  it.each([
    { name: "a wide picture is no lower than 90 px", width: 800, height: 200, frameHeight: () => 90 },
    { name: "a tall picture is no higher than 260 px", width: 100, height: 400, frameHeight: () => 260 },
    { name: "one in between keeps its proportions", width: 300, height: 200, frameHeight: (frameWidth: number) => Math.round((frameWidth * 2) / 3) },
  ])("without a saved size: $name, and that size is remembered", async ({ width, height, frameHeight }) => {
    const data = await viewer.evaluate(
      ([width, height]) => {
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        canvas.getContext("2d")!.fillRect(0, 0, width, height);
        return canvas.toDataURL("image/png").split(",")[1];
      },
      [width, height],
    );
    harness.fake.attachments.set(`image-${pics}`, { mimeType: "image/png", dataBase64: data });
    await seed(viewer, [note(pics, { imageIds: [`image-${pics}`] })]);
    await viewer.click(`${row(pics)} p`);
    await viewer.clock.runFor(250);
    await expect.poll(() => viewer.evaluate(() => document.querySelector<HTMLImageElement>(".note-image-frame img")?.naturalWidth ?? 0)).toBe(width);
    const frameWidth = await viewer.evaluate(() => Math.min(320, Math.max(140, document.querySelector<HTMLElement>(".note-images")!.clientWidth || 260)));
    await expect.poll(() => frameBox(0).then((box) => [box.width, box.height])).toEqual([frameWidth, frameHeight(frameWidth)]);
    await framesSeen();
    await viewer.clock.runFor(300);
    expect((await storedNotes(viewer))[0].imageLayouts).toEqual({ [`image-${pics}`]: { width: frameWidth, height: frameHeight(frameWidth) } });
  });

  it("a picture that cannot be fetched shows the failure; the others still load", async () => {
    harness.fake.attachments.set("image-there", { mimeType: "image/png", dataBase64: png });
    await seed(viewer, [note(pics, { imageIds: ["image-lost", "image-there"] })]);
    await viewer.click(`${row(pics)} p`);
    await viewer.clock.runFor(250);
    await expect.poll(() => frameBox(0).then((box) => box.classes)).toBe("note-image-frame failed");
    expect(await frameBox(0)).toMatchObject({ title: "사진 데이터가 없습니다.", text: "사진을 불러오지 못했습니다." });
    await expect.poll(() => frameBox(1).then((box) => [box.classes, box.title])).toEqual(["note-image-frame", "오른쪽 아래 모서리를 드래그하여 크기 조절"]);
  });
});

describe("the lightbox", () => {
  const lightboxShown = () => viewer.evaluate(() => document.getElementById("imageLightbox")!.classList.contains("show"));
  const fetchable = (url: string) => viewer.evaluate((url) => fetch(url).then(() => true, () => false), url);

  it("opens a clicked picture without touching the row, downloads it under its name and lets go of it after closing", async () => {
    await showPictures();
    const url = await viewer.getAttribute(picture(1), "src");
    await viewer.click(picture(1));
    expect(await lightboxShown()).toBe(true);
    expect(await viewer.evaluate(() => [document.activeElement?.id, (document.getElementById("imageLightboxPicture") as HTMLImageElement).src])).toEqual([
      "imageLightboxClose",
      url,
    ]);
    await viewer.clock.runFor(300);
    expect(await viewer.evaluate(() => document.querySelector(".viewer-note")!.classList.contains("expanded"))).toBe(true);

    const download = viewer.waitForEvent("download");
    await viewer.click("#imageLightboxDownload");
    expect((await download).suggestedFilename()).toBe("사진.png");

    // A redraw while it shows keeps the picture; the first redraw after it closed lets go.
    await seed(viewer, await storedNotes(viewer));
    expect(await fetchable(url!)).toBe(true);
    await viewer.mouse.click(5, 150); // the backdrop
    expect(await lightboxShown()).toBe(false);
    expect(await viewer.getAttribute("#imageLightboxPicture", "src")).toBeNull();
    await seed(viewer, await storedNotes(viewer));
    expect(await fetchable(url!)).toBe(false);
  });

  it("Escape closes it and leaves the window open", async () => {
    await showPictures();
    await viewer.click(picture(2));
    await viewer.keyboard.press("Escape");
    expect(await lightboxShown()).toBe(false);
    expect(harness.fake.callsOf("hide_window")).toEqual([]);
  });
});

describe("file buttons", () => {
  const file = (id: string, name: string, size = 0) => ({ [id]: { kind: "file", name, mimeType: "application/pdf", size } });
  const ref = (localId: string, fields: Record<string, unknown> = {}) => ({ localId, driveFileId: `drive-${localId}`, mimeType: "application/pdf", name: `원격-${localId}.pdf`, kind: "file", size: 0, ...fields });

  async function press(meta: Record<string, unknown>, refs: unknown[] = []): Promise<string | null> {
    const id = `files-${caseNumber}`;
    await seed(viewer, [note(id, { imageIds: Object.keys(meta), attachmentMeta: meta, imageRefs: refs })]);
    await viewer.click(`${row(id)} p`);
    await viewer.clock.runFor(250);
    await viewer.click(`${row(id)} .note-file-attachment`);
    await expect.poll(() => viewer.evaluate(() => document.querySelector<HTMLButtonElement>(".note-file-attachment")!.disabled)).toBe(false);
    return textOf(viewer, "#viewerStatus");
  }

  it("a file on this computer downloads under its name", async () => {
    harness.fake.attachments.set("file-here", { mimeType: "application/pdf", dataBase64: "JVBERg==" });
    const download = viewer.waitForEvent("download");
    expect(await press(file("file-here", "회의록.pdf", 3_670_016))).toBe("회의록.pdf 다운로드를 시작했습니다. · 이 기기에 저장된 파일");
    expect((await download).suggestedFilename()).toBe("회의록.pdf");
    expect(await textOf(viewer, ".note-file-attachment")).toBe("첨부 · 회의록.pdf · 3.5MB");
  });

  it("a failing look on this computer says why", async () => {
    harness.fake.handle("load_local_attachment", () => {
      throw "읽기 실패";
    });
    expect(await press(file("file-broken", "a.pdf"))).toBe("로컬 첨부 파일 확인 실패: 읽기 실패");
  });

  it("a file known nowhere else asks for a connection", async () => {
    expect(await press(file("file-nowhere", "a.pdf"))).toBe(
      "이 기기에서 첨부 파일을 찾지 못했습니다. 동기화한 적이 있다면 Google 연결 후 다시 시도해 주세요.",
    );
  });

  it("a copy in the account's Drive folder is fetched through the cloud synchronisation", async () => {
    await viewer.evaluate(() => localStorage.setItem("plumquill-cloud-session-v1", JSON.stringify({ access_token: "t" })));
    // No Drive answers here: the failure of the account's request shows, and the script
    // service is never asked for an account file.
    expect(await press({}, [ref("file-drive", { appData: true })])).toMatch(/^파일 다운로드 실패: (?!Google Drive 동기화를 사용할 수 없습니다)/);
    expect(harness.fake.calls.filter((call) => call.name.includes("google"))).toEqual([]);
  });

  it("a script-service copy without the service's address stays where it is, and nothing is asked", async () => {
    await viewer.evaluate(() => localStorage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/x/exec"));
    expect(await press({}, [ref("file-script")])).toBe("이 첨부 파일을 Cloud 저장소에서 찾지 못했습니다. 지금 동기화를 다시 실행해 주세요.");
    expect(harness.fake.calls.filter((call) => call.name.includes("google"))).toEqual([]);
  });
});
