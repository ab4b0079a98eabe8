// The trash in real pages: the undo of the last delete in a post-it window, and the viewer's
// trash panel with its restore, select mode, confirmations and purge.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { failWrites, restoreWrites } from "./support/fullStorage";
import { note, row, rowIds, seed, storedNotes, storedQueue, textOf } from "./listSupport";

let harness: Harness;
let viewer: Page;
let postIt: Page;

beforeAll(async () => {
  harness = await openHarness();
  viewer = await harness.fake.open(harness.server.origin, "viewer");
  postIt = await harness.fake.open(harness.server.origin, "unclassified");
  await postIt.clock.install();
  await postIt.clock.pauseAt(Date.now() + 60_000);
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  for (const page of [viewer, postIt]) {
    for (let i = 0; i < 3; i += 1) await page.evaluate(() => document.querySelector<HTMLElement>(".trash-panel.show #trashPanelClose")?.click());
  }
  await postIt.clock.runFor(8_000); // an undo offer a previous case left
  await viewer.evaluate(() => localStorage.removeItem("plumquill-cloud-session-v1"));
  harness.fake.calls.length = 0;
  harness.fake.emitted.length = 0;
});

const trashIds = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll(".desktop-trash-item .desktop-trash-text")].map((item) => item.textContent));
const toastShown = () => postIt.evaluate(() => document.getElementById("desktopUndoToast")!.classList.contains("show"));
const byIdOf = async (page: Page, id: string) => (await storedNotes(page)).find((item) => item.id === id);
/** The delete button shows while the pointer is over its row, as a user reaches it. */
async function deleteRow(id: string): Promise<void> {
  await postIt.hover(row(id));
  await postIt.click(`${row(id)} .note-delete`);
}

describe("undo", () => {
  it("takes back only the last delete, and only for seven seconds", async () => {
    await seed(postIt, [note("u1"), note("u2"), note("u3")]);
    await deleteRow("u1");
    await deleteRow("u2");
    expect(await toastShown()).toBe(true);
    await postIt.keyboard.press("Control+Shift+Z");
    await expect.poll(() => rowIds(postIt).then((ids) => ids.sort())).toEqual(["u2", "u3"]);
    expect(await byIdOf(postIt, "u1")).toMatchObject({ archived: true, revision: 2 });
    expect(await byIdOf(postIt, "u2")).toMatchObject({ archived: false, revision: 3 });
    expect(await toastShown()).toBe(false);
    expect((await storedQueue(postIt)).map((operation) => `${operation.kind}:${operation.noteId}`)).toEqual(["delete:u1", "delete:u2", "restore:u2"]);

    await deleteRow("u3");
    await postIt.clock.runFor(6_900);
    expect(await toastShown()).toBe(true);
    await postIt.clock.runFor(200);
    expect(await toastShown()).toBe(false);
    await postIt.keyboard.press("Control+z");
    expect(await byIdOf(postIt, "u3")).toMatchObject({ archived: true });
  });

  it("the offer stays on one line in a narrow post-it window, its words whole", async () => {
    await seed(postIt, [note("w1")]);
    await deleteRow("w1");
    const lines = await postIt.evaluate(() =>
      [...document.querySelectorAll("#desktopUndoToast > *")].map((part) => {
        const range = document.createRange();
        range.selectNodeContents(part);
        return new Set([...range.getClientRects()].map((box) => Math.round(box.top))).size;
      }),
    );
    expect(lines).toEqual([1, 1]);
  });

  it("the undo button brings back a note purged meanwhile, at the front of the store", async () => {
    await seed(postIt, [note("keep"), note("gone")]);
    await deleteRow("gone");
    await viewer.click("#trashViewButton");
    await viewer.click(".desktop-trash-purge");
    await viewer.click("#desktopTrashConfirmDelete");
    await expect.poll(() => storedNotes(viewer).then((notes) => notes.map((item) => item.id))).toEqual(["keep"]);
    await postIt.click("#desktopUndoButton");
    await expect.poll(() => storedNotes(postIt).then((notes) => notes.map((item) => [item.id, item.archived]))).toEqual([
      ["gone", false],
      ["keep", false],
    ]);
  });

  it("Ctrl+Z inside a text box is the text box's", async () => {
    await seed(postIt, [note("z1")]);
    await deleteRow("z1");
    await postIt.click("#categoryAddButton");
    await postIt.keyboard.press("Control+z");
    expect(await byIdOf(postIt, "z1")).toMatchObject({ archived: true });
    expect(await toastShown()).toBe(true);
  });
});

describe("the trash panel", () => {
  const trashed = (id: string, fields: Record<string, unknown> = {}) => note(id, { archived: true, ...fields });

  it("an empty trash says so and offers neither select nor empty", async () => {
    await seed(viewer, [note("live")]);
    await viewer.click("#trashViewButton");
    expect(await textOf(viewer, "#desktopTrashList")).toBe("휴지통이 비어 있습니다.");
    expect(await textOf(viewer, "#desktopTrashCount")).toBe("0개");
    expect(await viewer.evaluate(() => ["desktopTrashSelect", "desktopTrashEmpty"].map((id) => (document.getElementById(id) as HTMLButtonElement).disabled))).toEqual([
      true,
      true,
    ]);
  });

  it("select mode shows check boxes instead of the row buttons and frames a chosen row in red", async () => {
    await seed(viewer, [trashed("a"), trashed("b")]);
    await viewer.click("#trashViewButton");
    const buttonsShown = () =>
      viewer.evaluate(() => document.querySelectorAll(".desktop-trash-item button").length > 0 &&
        [...document.querySelectorAll(".desktop-trash-item button")].filter((button) => button.getClientRects().length > 0).length);
    expect(await buttonsShown()).toBe(4);
    await viewer.click("#desktopTrashSelect");
    expect(await buttonsShown()).toBe(0);
    await viewer.click(".desktop-trash-item:nth-child(1) .desktop-trash-text");
    const look = () =>
      viewer.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>(".desktop-trash-item")].map((item) => {
          const style = getComputedStyle(item);
          return [item.classList.contains("selected"), style.boxShadow.includes("rgb(198, 40, 40)"), style.backgroundColor];
        }),
      );
    expect(await look()).toEqual([
      [true, true, "rgba(0, 0, 0, 0)"],
      [false, false, "rgba(0, 0, 0, 0)"],
    ]);
    // A row's own button, reached without the pointer, leaves the row's choice alone.
    await viewer.evaluate(() => document.querySelector<HTMLElement>(".desktop-trash-item:nth-child(2) .desktop-trash-purge")!.click());
    expect((await look())[1][0]).toBe(false);
    await viewer.click("#desktopTrashConfirmCancel");
  });

  it("asks about everything when all of the trash goes, else about the count", async () => {
    await seed(viewer, [trashed("a"), trashed("b"), trashed("c")]);
    await viewer.click("#trashViewButton");
    expect(await textOf(viewer, "#desktopTrashCount")).toBe("3개");
    await viewer.click("#desktopTrashEmpty");
    expect(await textOf(viewer, "#desktopTrashConfirmMessage")).toBe("휴지통의 3개 메모와 첨부 사진을 모두 삭제할까요? 복구할 수 없습니다.");
    await viewer.click("#desktopTrashConfirmCancel");
    await viewer.click(".desktop-trash-purge");
    expect(await textOf(viewer, "#desktopTrashConfirmMessage")).toBe("1개 메모와 첨부 사진을 완전히 삭제할까요? 복구할 수 없습니다.");
    // The question takes the keys, on the answer that deletes nothing; closed, the focus goes
    // back to the button that asked.
    const focused = () => viewer.evaluate(() => document.activeElement?.id || document.activeElement?.className);
    expect(await focused()).toBe("desktopTrashConfirmCancel");
    // Escape closes the confirmation first, then the panel.
    await viewer.keyboard.press("Escape");
    expect(await focused()).toBe("desktop-trash-purge");
    expect(await viewer.evaluate(() => ["desktopTrashConfirm", "trashPanel"].map((id) => document.getElementById(id)!.classList.contains("show")))).toEqual([
      false,
      true,
    ]);
    await viewer.keyboard.press("Escape");
    expect(await viewer.evaluate(() => document.getElementById("trashPanel")!.classList.contains("show"))).toBe(false);
    expect(harness.fake.callsOf("hide_window")).toEqual([]);

    await seed(viewer, [trashed("only")]);
    await viewer.click("#trashViewButton");
    await viewer.click(".desktop-trash-purge");
    expect(await textOf(viewer, "#desktopTrashConfirmMessage")).toBe("휴지통의 1개 메모와 첨부 사진을 모두 삭제할까요? 복구할 수 없습니다.");
  });

  it("a purge takes the notes and every queued operation of them, and marks only their own attachment files for deletion", async () => {
    await viewer.evaluate(() => localStorage.removeItem("plumquill-purged-attachments-v1"));
    harness.fake.attachments.set("image-own", { mimeType: "image/png", dataBase64: "YWJj" });
    harness.fake.attachments.set("image-shared", { mimeType: "image/png", dataBase64: "YWJj" });
    await seed(
      viewer,
      [trashed("p1", { imageIds: ["image-own", "image-shared"] }), trashed("p2"), note("live", { imageIds: ["image-shared"] }), trashed("stays")],
      [
        { operationId: "o1", kind: "create", noteId: "p1" },
        { operationId: "o2", kind: "delete", noteId: "p2" },
        { operationId: "o3", kind: "update", noteId: "live", fields: ["content"] },
      ],
    );
    await viewer.click("#trashViewButton");
    await viewer.click("#desktopTrashSelect");
    await viewer.click(".desktop-trash-item:nth-child(1)");
    await viewer.click(".desktop-trash-item:nth-child(2) .desktop-trash-check");
    expect(await textOf(viewer, "#desktopTrashCount")).toBe("2/3개 선택");
    expect(await textOf(viewer, "#desktopTrashDeleteSelected")).toBe("선택 삭제 (2)");
    await viewer.click("#desktopTrashDeleteSelected");
    expect(await textOf(viewer, "#desktopTrashConfirmMessage")).toBe("2개 메모와 첨부 사진을 완전히 삭제할까요? 복구할 수 없습니다.");
    await viewer.click("#desktopTrashConfirmDelete");
    await expect.poll(() => textOf(viewer, "#viewerStatus")).toMatch(/^2개 메모를 완전히 삭제했습니다\.$|^1개의 메모/);
    expect((await storedNotes(viewer)).map((item) => item.id)).toEqual(["live", "stays"]);
    expect((await storedQueue(viewer)).map((operation) => operation.operationId)).toEqual(["o3"]);
    // The files stay until main's next start: a crash before the purge reached disk brings the notes back.
    expect(harness.fake.callsOf("delete_local_attachment")).toEqual([]);
    expect([...harness.fake.attachments.keys()]).toEqual(["image-own", "image-shared"]);
    expect(await viewer.evaluate(() => JSON.parse(localStorage.getItem("plumquill-purged-attachments-v1")!))).toEqual(["image-own"]);
    expect(await trashIds(viewer)).toEqual(["stays"]);
    // Local-only: nothing to ask a synchronisation for.
    expect(harness.fake.eventsOf("sync-request")).toEqual([]);
  });

  it("with a cloud login the purged ids are remembered once each and main is asked to synchronise", async () => {
    await seed(viewer, [trashed("c1"), trashed("c2")]);
    await viewer.evaluate(() => {
      localStorage.setItem("plumquill-cloud-session-v1", JSON.stringify({ access_token: "t" }));
      localStorage.setItem("plumquill-cloud-purge-ids-v1", JSON.stringify(["old", "c1"]));
    });
    await viewer.click("#trashViewButton");
    await viewer.click("#desktopTrashEmpty");
    await viewer.click("#desktopTrashConfirmDelete");
    await expect.poll(() => storedNotes(viewer)).toEqual([]);
    expect(await viewer.evaluate(() => JSON.parse(localStorage.getItem("plumquill-cloud-purge-ids-v1")!))).toEqual(["old", "c1", "c2"]);
    // Opening the panel and the purge each ask, the purge once its backup is written.
    await expect.poll(() => harness.fake.eventsOf("sync-request").map((event) => event.window)).toEqual(["viewer", "viewer"]);
  });

  it("a purge that fails shows the trash as it was, with the reason", async () => {
    await seed(viewer, [trashed("f1", { imageIds: ["image-f"] }), trashed("f2")]);
    await viewer.click("#trashViewButton");
    await failWrites(viewer, "plumquill-notes-store-v1");
    await viewer.click("#desktopTrashEmpty");
    await viewer.click("#desktopTrashConfirmDelete");
    await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe(
      "완전 삭제 실패: 메모 저장 공간(5MB)이 가득 찼습니다. 휴지통을 비우거나 메모를 줄여 주세요.",
    );
    await restoreWrites(viewer);
    expect(await trashIds(viewer)).toEqual(["f1", "f2"]);
    expect(await viewer.evaluate(() => (document.getElementById("desktopTrashEmpty") as HTMLButtonElement).disabled)).toBe(false);
  });

  it("restores a note locally, queues the restore and shows the rest of the trash; markup stays text", async () => {
    const hostile = "<b>굵게</b>";
    await seed(viewer, [trashed("r1", { content: hostile, revision: 4 }), trashed("r2", { content: "" })]);
    await viewer.click("#trashViewButton");
    expect(await trashIds(viewer)).toEqual([hostile, "내용 없는 메모"]);
    expect(await viewer.evaluate(() => document.querySelectorAll("#desktopTrashList b").length)).toBe(0);
    await viewer.click(".desktop-trash-item:nth-child(1) .desktop-trash-restore");
    await expect.poll(() => trashIds(viewer)).toEqual(["내용 없는 메모"]);
    expect(await byIdOf(viewer, "r1")).toMatchObject({ archived: false, revision: 5 });
    expect((await storedQueue(viewer)).map((operation) => `${operation.kind}:${operation.noteId}`)).toEqual(["restore:r1"]);
    expect(await rowIds(viewer)).toEqual(["r1"]);
  });
});
