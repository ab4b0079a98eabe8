// The page's own modules in a running `viewer` page: the attachment store over real IndexedDB
// and the fake native files, the language switch, and a store write that overflows the real
// local-storage quota.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";

let harness: Harness;
let page: Page;

/** Runs `body` in the page with the named page module (a path under src/) as `module`.
 *  The script goes over as text, so the test runner's module transform never touches it. */
function withModule<T>(path: string, body: string, arg: unknown = null): Promise<T> {
  return page.evaluate(
    `(async () => { const module = await import(${JSON.stringify(`/src/${path}`)}); const arg = ${JSON.stringify(arg)}; ${body} })()`,
  ) as Promise<T>;
}

const nativeCalls = (name: string) => harness.fake.callsOf(name).length;
const BASE64_ABC = "YWJj"; // "abc"

beforeAll(async () => {
  harness = await openHarness({ sources: true });
  page = await harness.fake.open(harness.server.origin, "viewer");
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  harness.fake.attachments.clear();
  await page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        localStorage.clear();
        const request = indexedDB.deleteDatabase("plumquill-local-images-v1");
        request.onsuccess = request.onerror = request.onblocked = () => resolve();
      }),
  );
});

describe("bridge", () => {
  it("carries results, error texts and events, the sender included", async () => {
    const seen = await withModule<Record<string, unknown>>(
      "shell.ts",
      `const failure = (promise) => promise.then(() => "resolved", (error) => error);
       const heard = [];
       const stop = await module.listenEvent("test-event", (payload) => heard.push(payload));
       await module.listenEvent("test-event", () => { throw new Error("a broken listener"); });
       await module.listenEvent("test-event", (payload) => heard.push(["second", payload]));
       await module.emitEvent("test-event", { n: 1 });
       stop();
       await module.emitEvent("test-event");
       return {
         label: module.currentWindow(),
         heard,
         version: await module.getAppVersion(),
         unknown: await failure(module.invokeCommand("Hide_window")),
         badArgument: await failure(module.invokeCommand("set_category_state", { categories: [{ slot: 300, name: "a", color: "b" }] })),
         missing: await failure(module.invokeCommand("load_local_attachment", {})),
         refusedUrl: await failure(module.openExternalUrl("file:///etc/passwd")),
       };`,
    );
    expect(seen).toEqual({
      label: "viewer",
      heard: [{ n: 1 }, ["second", { n: 1 }], ["second", null]],
      version: "0.1.14",
      unknown: "Command Hide_window not found",
      badArgument: "invalid args `categories` for command `set_category_state`: invalid value: integer `300`, expected u8",
      missing: "invalid args `id` for command `load_local_attachment`: command load_local_attachment missing required key id",
      refusedUrl: expect.stringContaining("file:///etc/passwd"),
    });
  });
});

describe("attachment store", () => {
  it("stores natively and in the cache; a cached attachment loads although its files are gone", async () => {
    await withModule("store/attachments.ts", `await module.storeAttachment("image-1", new Blob(["abc"], { type: "image/png" }));`);
    expect(harness.fake.attachments.get("image-1")).toEqual({ mimeType: "image/png", dataBase64: BASE64_ABC });
    harness.fake.attachments.delete("image-1");
    const loads = nativeCalls("load_local_attachment");
    const loaded = await withModule<[string, string]>(
      "store/attachments.ts",
      `const blob = await module.loadAttachment("image-1"); return [blob.type, await blob.text()];`,
    );
    expect(loaded).toEqual(["image/png", "abc"]);
    expect(nativeCalls("load_local_attachment")).toBe(loads);
  });

  it("a miss loads the native files once and caches them", async () => {
    harness.fake.attachments.set("file-2", { mimeType: "", dataBase64: BASE64_ABC });
    const loads = nativeCalls("load_local_attachment");
    const first = await withModule<[string, string]>(
      "store/attachments.ts",
      `const blob = await module.loadAttachment("file-2"); return [blob.type, await blob.text()];`,
    );
    expect(first).toEqual(["application/octet-stream", "abc"]);
    harness.fake.attachments.delete("file-2");
    const second = await withModule<string>("store/attachments.ts", `return (await module.loadAttachment("file-2")).text();`);
    expect(second).toBe("abc");
    expect(nativeCalls("load_local_attachment")).toBe(loads + 1);
  });

  it("neither cached nor on disk gives null; a note without a reference fetches nothing more", async () => {
    expect(await withModule("store/attachments.ts", `return module.loadAttachment("image-3");`)).toBeNull();
    const before = harness.fake.calls.length;
    expect(
      await withModule("sync/attachments.ts", `return module.fetchAttachment({ id: "n", imageRefs: [] }, "image-3");`),
    ).toBeNull();
    expect(harness.fake.calls.slice(before).map((call) => call.name)).toEqual(["load_local_attachment"]);
  });

  const ref = (fields: Record<string, unknown> = {}) => ({
    localId: "image-4",
    driveFileId: "drive-file-0001",
    mimeType: "image/gif",
    name: "n.gif",
    kind: "image",
    size: 3,
    ...fields,
  });

  it("falls back to the script service and keeps what it brought", async () => {
    harness.fake.handle("get_google_image", (args) => {
      expect(args).toEqual({ url: "https://example.test/exec", token: "t".repeat(32), driveFileId: "drive-file-0001" });
      return { dataBase64: BASE64_ABC, mimeType: "" };
    });
    await page.evaluate(() => {
      localStorage.setItem("plumquill-web-app-url", "https://example.test/exec");
      localStorage.setItem("plumquill-api-token", "t".repeat(32));
    });
    const fetched = await withModule<[string, string]>(
      "sync/attachments.ts",
      `const blob = await module.fetchAttachment({ id: "n", imageRefs: [arg] }, "image-4"); return [blob.type, await blob.text()];`,
      ref(),
    );
    expect(fetched).toEqual(["image/gif", "abc"]);
    expect(harness.fake.attachments.get("image-4")).toEqual({ mimeType: "image/gif", dataBase64: BASE64_ABC });
  });

  it("downloads a picture shown twice at once in one window once", async () => {
    harness.fake.handle("get_google_image", () => ({ dataBase64: BASE64_ABC, mimeType: "image/gif" }));
    await page.evaluate(() => {
      localStorage.setItem("plumquill-web-app-url", "https://example.test/exec");
      localStorage.setItem("plumquill-api-token", "t".repeat(32));
    });
    const before = nativeCalls("get_google_image");
    const texts = await withModule<string[]>(
      "sync/attachments.ts",
      `const note = { id: "n", imageRefs: [arg] };
       const blobs = await Promise.all([module.fetchAttachment(note, "image-4"), module.fetchAttachment(note, "image-4")]);
       return Promise.all(blobs.map((blob) => blob.text()));`,
      ref(),
    );
    expect(texts).toEqual(["abc", "abc"]);
    expect(nativeCalls("get_google_image")).toBe(before + 1);
  });

  it("waits for the copy of a picture another window is downloading instead of downloading it again", async () => {
    harness.fake.handle("get_google_image", () => ({ dataBase64: BASE64_ABC, mimeType: "image/gif" }));
    await page.evaluate(() => {
      localStorage.setItem("plumquill-web-app-url", "https://example.test/exec");
      localStorage.setItem("plumquill-api-token", "t".repeat(32));
      localStorage.setItem("plumquill-attachment-download-v1:image-4", JSON.stringify({ owner: "board-other", expiresAt: Date.now() + 60_000 }));
    });
    const before = nativeCalls("get_google_image");
    const fetched = withModule<string>(
      "sync/attachments.ts",
      `return (await module.fetchAttachment({ id: "n", imageRefs: [arg] }, "image-4")).text();`,
      ref(),
    );
    // The other window's copy arrives.
    await expect.poll(() => nativeCalls("load_local_attachment") >= 2).toBe(true);
    harness.fake.attachments.set("image-4", { mimeType: "image/gif", dataBase64: "b3RoZXI=" });
    expect(await fetched).toBe("other");
    expect(nativeCalls("get_google_image")).toBe(before);
  });

  it("with the script-service token missing, a reference gives null without asking anyone", async () => {
    await page.evaluate(() => localStorage.setItem("plumquill-web-app-url", "https://example.test/exec"));
    const before = nativeCalls("get_google_image");
    expect(
      await withModule("sync/attachments.ts", `return module.fetchAttachment({ id: "n", imageRefs: [arg] }, "image-4");`, ref()),
    ).toBeNull();
    expect(nativeCalls("get_google_image")).toBe(before);
  });

  it("a Drive copy of the cloud account that cannot be downloaded rejects; the script service is not asked", async () => {
    await page.evaluate(() => {
      localStorage.setItem("plumquill-cloud-session-v1", JSON.stringify({ access_token: "a" }));
      localStorage.setItem("plumquill-web-app-url", "https://example.test/exec");
      localStorage.setItem("plumquill-api-token", "t".repeat(32));
    });
    const before = nativeCalls("get_google_image");
    const outcome = await withModule<string>(
      "sync/attachments.ts",
      `try { await module.fetchAttachment({ id: "n", imageRefs: [arg] }, "image-4"); return "resolved"; } catch (error) { return "rejected: " + error; }`,
      ref({ appData: true }),
    );
    expect(outcome).toMatch(/^rejected: /);
    expect(nativeCalls("get_google_image")).toBe(before);
  });

  it("a blob without a type is stored natively as application/octet-stream", async () => {
    await withModule("store/attachments.ts", `await module.storeAttachment("file-5", new Blob(["abc"]));`);
    expect(harness.fake.attachments.get("file-5")?.mimeType).toBe("application/octet-stream");
  });

  it("a refused native save rejects with its text and caches nothing", async () => {
    const refused = await withModule<string>(
      "store/attachments.ts",
      `try { await module.storeAttachment("bad id!", new Blob(["abc"])); return ""; } catch (error) { return String(error); }`,
    );
    expect(refused).toBe("첨부 파일 식별자가 올바르지 않습니다.");
    harness.fake.handle("save_local_attachment", () => {
      throw "No space left on device";
    });
    const outcome = await withModule<[string, unknown]>(
      "store/attachments.ts",
      `let text = ""; try { await module.storeAttachment("file-6", new Blob(["abc"])); } catch (error) { text = String(error); }
       return [text, await module.loadAttachment("file-6")];`,
    );
    expect(outcome).toEqual(["No space left on device", null]);
  });

  it("deleting waits for every native delete; one failure leaves the cache untouched", async () => {
    await withModule(
      "store/attachments.ts",
      `await module.storeAttachment("image-7", new Blob(["a"])); await module.storeAttachment("image-8", new Blob(["b"]));`,
    );
    harness.fake.handle("delete_local_attachment", (args) => {
      if (args.id === "image-8") throw "권한이 없습니다";
      return null;
    });
    harness.fake.attachments.clear();
    const outcome = await withModule<[string, string]>(
      "store/attachments.ts",
      `let text = ""; try { await module.deleteAttachment(["image-7", "image-8"]); } catch (error) { text = String(error); }
       return [text, await (await module.loadAttachment("image-7")).text()];`,
    );
    expect(outcome).toEqual(["권한이 없습니다", "a"]);
    harness.fake.resetHandlers();
    const after = await withModule<unknown>(
      "store/attachments.ts",
      `await module.deleteAttachment(["image-7", "image-8"]); return module.loadAttachment("image-7");`,
    );
    expect(after).toBeNull();
  });
});

describe("language", () => {
  it("setLocale translates the page, lists the tables in the language select and announces the change", async () => {
    const seen = await withModule<Record<string, unknown>>(
      "i18n/locale.ts",
      `const events = [];
       window.addEventListener("tovanril:locale-changed", (event) => events.push(event.detail));
       const result = module.setLocale("en");
       const select = document.getElementById("localeSelect");
       return {
         result,
         events,
         lang: document.documentElement.lang,
         stored: localStorage.getItem("tovanRil.locale"),
         options: [...select.options].map((option) => [option.value, option.textContent]),
         selected: select.value,
         save: document.getElementById("settingsSaveButton").textContent,
         placeholder: document.getElementById("categoryComposer").placeholder,
         title: document.getElementById("closeButton").title,
       };`,
    );
    expect(seen).toEqual({
      result: "en",
      events: [{ locale: "en" }],
      lang: "en",
      stored: "en",
      options: [
        ["ko", "한국어"],
        ["en", "English"],
        ["ja", "日本語"],
        ["zh-Hans", "简体中文"],
      ],
      selected: "en",
      save: "Save settings",
      placeholder: "Write a memo, then press Ctrl+Enter",
      title: "Hide window",
    });
    expect(await withModule("i18n/locale.ts", `return module.setLocale("fr");`)).toBe("ko");
  });
});

describe("store in a real browser", () => {
  it("a write beyond the local-storage quota throws a clear error and keeps the stored notes and revision", async () => {
    const outcome = await withModule<Record<string, unknown>>(
      "store/notes.ts",
      `module.writeNotes([{ id: "keep", content: "kept" }]);
       let error = "";
       try { module.writeNotes([{ id: "huge", content: "x".repeat(12 * 1024 * 1024) }]); } catch (caught) { error = caught.message; }
       return { error, ids: module.readNotes().map((note) => note.id), revision: module.storeRevision() };`,
    );
    expect(outcome).toEqual({
      error: "메모 저장 공간(5MB)이 가득 찼습니다. 휴지통을 비우거나 메모를 줄여 주세요.",
      ids: ["keep"],
      revision: 1,
    });
  });
});
