// Pending attachments of inline editors and board composers: the shared cap, and the commit
// that records stored items in a note.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PendingFile, PendingImage } from "../../src/composer/pending";
import type { NoteRecord } from "../../src/store/notes";

const stored = vi.hoisted(() => ({ ids: [] as string[], failOn: null as string | null }));
vi.mock("../../src/store/attachments", () => ({
  storeAttachment: async (id: string) => {
    if (stored.failOn && id.startsWith(stored.failOn)) throw "디스크 가득";
    stored.ids.push(id);
  },
}));

const { addPendingFiles, commitPendingAttachments, pictureExtension } = await import("../../src/composer/pending");
type Lists = { images: PendingImage[]; files: PendingFile[] };

const MiB10 = 10 * 1024 * 1024;
const picture = (size = 4, type = "image/png") => new File([new Uint8Array(size)], "p.png", { type });
const file = (size = 4) => new File([new Uint8Array(size)], "d.pdf", { type: "application/pdf" });
const lists = (): Lists => ({ images: [], files: [] });

beforeEach(() => {
  stored.ids = [];
  stored.failOn = null;
});

describe("addPendingFiles", () => {
  it.each([
    ["eight at most, in order", [...Array(5)].map(() => picture()).concat([file(), file(), file(), file()]), 8, [5, 3]],
    ["six pictures, three files", [...Array(8)].map(() => picture()).concat([...Array(5)].map(() => file())), 20, [6, 3]],
    ["a note with 8 attachments accepts nothing", [picture(), file()], 0, [0, 0]],
    ["a note with 5 accepts 3 more in all", [...Array(6)].map(() => picture()), 3, [3, 0]],
    ["skipped items do not count against the cap", [picture(MiB10 + 1), file(MiB10 + 1), picture(), file()], 2, [1, 1]],
  ])("%s", (_name, given, cap, [images, files]) => {
    const pending = lists();
    addPendingFiles(given, pending.images, pending.files, cap);
    expect([pending.images.length, pending.files.length]).toEqual([images, files]);
  });
});

describe("commitPendingAttachments", () => {
  const note = () =>
    ({
      imageIds: ["image-old"],
      attachmentMeta: { "image-old": { kind: "image", name: "old.jpg", mimeType: "image/jpeg", size: 1 } },
    }) as unknown as NoteRecord;

  it("appends picture then file ids once, naming pictures by their type", async () => {
    const pending = lists();
    addPendingFiles([file(), picture(3, "image/png"), picture(5, "image/webp")], pending.images, pending.files);
    const target = note();
    const [png, webp] = pending.images;
    const [pdf] = pending.files;
    await commitPendingAttachments(target, pending.images, pending.files);
    expect(target.imageIds).toEqual(["image-old", png.id, webp.id, pdf.id]);
    expect(target.attachmentMeta).toEqual({
      ...note().attachmentMeta,
      [png.id]: { kind: "image", name: `plumquill-${png.id}.png`, mimeType: "image/png", size: 3 },
      [webp.id]: { kind: "image", name: `plumquill-${webp.id}.webp`, mimeType: "image/webp", size: 5 },
      [pdf.id]: { kind: "file", name: "d.pdf", mimeType: "application/pdf", size: 4 },
    });
    expect(stored.ids.sort()).toEqual([png.id, webp.id, pdf.id].sort());
  });

  it("a failed store rejects and leaves the note unchanged", async () => {
    const pending = lists();
    addPendingFiles([picture(), file()], pending.images, pending.files);
    stored.failOn = "file-";
    const target = note();
    await expect(commitPendingAttachments(target, pending.images, pending.files)).rejects.toBe("디스크 가득");
    expect(target).toEqual(note());
  });

  it.each([
    ["image/png", "png"],
    ["image/gif", "gif"],
    ["image/webp", "webp"],
    ["image/x-ms-bmp", "bmp"],
    ["image/jpeg", "jpg"],
    ["image/heic", "jpg"],
  ])("a %s picture is named .%s", (type, extension) => {
    expect(pictureExtension(type)).toBe(extension);
  });
});
