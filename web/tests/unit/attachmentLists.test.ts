import { describe, expect, it, vi } from "vitest";

vi.mock("../../src/shell", () => import("./shellMock"));

const { attachmentFileName, formatFileSize, noteFiles, notePictures } = await import("../../src/views/rows/attachmentLists");

type Fields = Record<string, unknown>;
const note = (fields: Fields) => ({ id: "n", imageIds: [], imageRefs: [], attachmentMeta: {}, ...fields }) as never;
const ref = (localId: string, mimeType: string, fields: Fields = {}) => ({ localId, driveFileId: `d-${localId}`, mimeType, name: "", kind: "", size: 0, ...fields });

describe("which attachments are pictures and which are files", () => {
  const cases: { name: string; note: Fields; pictures: string[]; files: [string, string, number][] }[] = [
    {
      name: "own pictures in order, each once, then picture references",
      note: { imageIds: ["image-a", "image-b", "image-a"], imageRefs: [ref("image-b", "text/plain"), ref("image-c", "image/gif")] },
      pictures: ["image-a", "image-c"],
      files: [["image-b", "첨부 파일", 0]],
    },
    {
      name: "a picture id whose reference is a PDF, without meta, is a file",
      note: { imageIds: ["image-p"], imageRefs: [ref("image-p", "application/pdf", { name: "표.pdf", size: 1500 })] },
      pictures: [],
      files: [["image-p", "표.pdf", 1500]],
    },
    {
      name: "files from the meta in its order, then file references; the reference's name and size win",
      note: {
        imageIds: ["file-1", "image-x", "file-2"],
        attachmentMeta: {
          "file-2": { kind: "file", name: "b.txt", mimeType: "text/plain", size: 20 },
          "image-x": { kind: "image", name: "x.jpg", mimeType: "image/jpeg", size: 5 },
          "file-1": { kind: "file", name: "a.zip", mimeType: "application/zip", size: 10 },
        },
        imageRefs: [ref("file-1", "application/zip", { kind: "file", name: "a-remote.zip", size: 11 }), ref("file-9", "image/png", { kind: "file", name: "shot.png" })],
      },
      pictures: ["image-x"],
      files: [["file-2", "b.txt", 20], ["file-1", "a-remote.zip", 11], ["file-9", "shot.png", 0]],
    },
    {
      name: "an own id marked as a file by its reference only is no picture",
      note: { imageIds: ["image-q"], imageRefs: [ref("image-q", "image/png", { kind: "file" })] },
      pictures: [],
      files: [["image-q", "첨부 파일", 0]],
    },
    {
      name: "broken entries are passed over",
      note: { imageIds: ["", 7, "image-ok"], imageRefs: [null, { localId: "" }, "x"], attachmentMeta: { "file-n": null } },
      pictures: ["image-ok"],
      files: [],
    },
  ];
  it.each(cases)("$name", ({ note: fields, pictures, files }) => {
    const subject = note(fields);
    expect(notePictures(subject)).toEqual(pictures);
    expect(noteFiles(subject).map((file) => [file.id, file.name, file.size])).toEqual(files);
  });
});

describe("formatFileSize", () => {
  it.each([
    [0, ""],
    [Number.NaN, ""],
    [500, "1KB"],
    [1500, "1KB"],
    [1536, "2KB"],
    [1_048_575, "1024KB"],
    [1_048_576, "1.0MB"],
    [3_670_016, "3.5MB"],
  ])("%s bytes → %j", (bytes, shown) => {
    expect(formatFileSize(bytes)).toBe(shown);
  });
});

describe("attachmentFileName", () => {
  it.each([
    ["a PNG whose stored name ends in .jpg takes .png", { imageRefs: [ref("image-1", "image/png", { name: "사진.jpg" })] }, "사진.png"],
    ["a final dot and six letters stay, .jpg is added", { attachmentMeta: { "image-1": { kind: "image", name: "memo.report", mimeType: "image/jpeg" } } }, "memo.report.jpg"],
    ["an upper-case extension is replaced", { attachmentMeta: { "image-1": { kind: "image", name: "A.JPEG", mimeType: "image/webp" } } }, "A.webp"],
    ["the reference's name and type win over the meta", { imageRefs: [ref("image-1", "image/gif", { name: "r.png" })], attachmentMeta: { "image-1": { kind: "image", name: "m.png", mimeType: "image/png" } } }, "r.gif"],
    ["no name: made from the id", {}, "토반-릴-image-1.jpg"],
    ["no name, meta type bmp", { attachmentMeta: { "image-1": { kind: "image", name: "", mimeType: "image/bmp" } } }, "토반-릴-image-1.bmp"],
  ])("%s", (_name, fields, expected) => {
    expect(attachmentFileName(note(fields), "image-1")).toBe(expected);
  });
});
