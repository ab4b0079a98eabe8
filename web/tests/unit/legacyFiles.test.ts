// Pictures the script service holds: a window asks once for each, however often its rows are
// drawn, and a picture it could not deliver is not asked for again for a while.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage } from "./memoryStorage";
import { invokeCommand } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));

const { API_TOKEN_KEY, WEB_APP_URL_KEY } = await import("../../src/sync/mode");
const { FAILED_PICTURE_PAUSE, downloadAttachment } = await import("../../src/sync/legacy/files");

const ref = (driveFileId: string) => ({ localId: `l-${driveFileId}`, driveFileId, mimeType: "image/png", name: "p.png", kind: "image", size: 3 });
const requests = (driveFileId: string): number =>
  invokeCommand.mock.calls.filter(([name, args]) => name === "get_google_image" && args?.driveFileId === driveFileId).length;
const outcome = (driveFileId: string): Promise<string> =>
  downloadAttachment(ref(driveFileId)).then(
    (blob) => `bytes ${blob?.size}`,
    (error) => `failed: ${error}`,
  );

beforeEach(() => {
  vi.useFakeTimers();
  const storage = installStorage();
  storage.setItem(WEB_APP_URL_KEY, "https://script.google.com/macros/s/d/exec");
  storage.setItem(API_TOKEN_KEY, "token-0123456789abcdef0123456789abcdef");
  invokeCommand.mockReset().mockImplementation(async (name, args) => {
    if (name !== "get_google_image") return null;
    if (String(args?.driveFileId).startsWith("missing")) throw "Drive 파일을 찾을 수 없습니다.";
    return { dataBase64: "YWJj", mimeType: "image/png" };
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("pictures from the script service", () => {
  it.each([
    { name: "a picture it delivers", id: "present-1", answer: "bytes 3" },
    { name: "a picture it cannot deliver", id: "missing-1", answer: "failed: Drive 파일을 찾을 수 없습니다." },
  ])("$name is asked for once by draws that overlap", async ({ id, answer }) => {
    expect(await Promise.all([outcome(id), outcome(id), outcome(id)])).toEqual([answer, answer, answer]);
    expect(requests(id)).toBe(1);
  });

  it("a failure is answered again without asking until its pause is over, then asked once more", async () => {
    expect(await outcome("missing-2")).toBe("failed: Drive 파일을 찾을 수 없습니다.");
    await vi.advanceTimersByTimeAsync(FAILED_PICTURE_PAUSE - 1);
    expect(await outcome("missing-2")).toBe("failed: Drive 파일을 찾을 수 없습니다.");
    expect(requests("missing-2")).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await outcome("missing-2");
    expect(requests("missing-2")).toBe(2);
  });

  it("a failure of one picture does not hold back another", async () => {
    await outcome("missing-3");
    expect(await outcome("present-3")).toBe("bytes 3");
  });
});
