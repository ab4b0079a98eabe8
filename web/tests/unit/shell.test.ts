// The page's side of the bridge: answers arrive as the JSON text the native side wrote.
import { beforeAll, describe, expect, it, vi } from "vitest";

type Shell = typeof import("../../src/shell");
let shell: Shell;
const sent: string[] = [];
let answer: (text: string) => Promise<unknown> = async () => '{"ok":null}';

beforeAll(async () => {
  vi.stubGlobal("location", { search: "?window=quick-2" });
  vi.stubGlobal("window", {
    webkit: {
      messageHandlers: {
        plumquill: {
          postMessage: (text: string) => {
            sent.push(text);
            return answer(text);
          },
        },
      },
    },
  });
  shell = await import("../../src/shell");
});

function thrownBy(run: () => unknown): unknown {
  try {
    run();
  } catch (thrown) {
    return thrown;
  }
  throw new Error("nothing was thrown");
}

describe("readReply", () => {
  it("keeps members in the order the native side wrote them, at every depth", () => {
    const value = shell.readReply('{"ok":{"slot":1,"name":"업무","color":"#fff","inner":{"z":1,"a":2}}}') as {
      inner: object;
    };
    expect(Object.keys(value)).toEqual(["slot", "name", "color", "inner"]);
    expect(Object.keys(value.inner)).toEqual(["z", "a"]);
  });

  it("reads a __proto__ member as an ordinary member and leaves the prototype alone", () => {
    const value = shell.readReply('{"ok":{"__proto__":{"polluted":true},"name":"x"}}') as Record<string, unknown>;
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(Object.hasOwn(value, "__proto__")).toBe(true);
    expect(Object.keys(value)).toEqual(["__proto__", "name"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each([
    ['{"ok":null}', null],
    ['{"ok":false}', false],
    ['{"ok":"0.1.14"}', "0.1.14"],
    ['{"ok":[1,"a",null]}', [1, "a", null]],
  ])("answers the result of %s", (text, result) => {
    expect(shell.readReply(text)).toEqual(result);
  });

  it.each([
    ['{"error":"Command a\\u0000b not found"}', "Command a\u0000b not found"],
    ['{"error":"로그인 응답을 받지 못했습니다: Connection timed out"}', "로그인 응답을 받지 못했습니다: Connection timed out"],
    ['{"error":""}', ""],
  ])("rejects with the whole error text of %s", (text, error) => {
    expect(thrownBy(() => shell.readReply(text))).toBe(error);
  });

  it.each([[undefined], [42], [{ ok: 1 }], ["null"]])("refuses an answer that is no reply text: %j", (text) => {
    expect(thrownBy(() => shell.readReply(text))).toBeDefined();
  });
});

describe("invokeCommand", () => {
  it("sends the call with the window's label and resolves with the parsed result", async () => {
    answer = async () => '{"ok":{"mimeType":"image/png","dataBase64":"AA=="}}';
    const result = await shell.invokeCommand("load_local_attachment", { id: "a" });
    expect(Object.keys(result as object)).toEqual(["mimeType", "dataBase64"]);
    expect(JSON.parse(sent.at(-1)!)).toEqual({
      kind: "invoke",
      name: "load_local_attachment",
      args: { id: "a" },
      window: "quick-2",
    });
  });

  it("rejects with the native error text, and with the text of a refusal the bridge itself made", async () => {
    answer = async () => '{"error":"invalid args `id` for command `load_local_attachment`: bad\\u0000id"}';
    await expect(shell.invokeCommand("load_local_attachment", {})).rejects.toBe(
      "invalid args `id` for command `load_local_attachment`: bad\u0000id",
    );
    answer = async () => {
      throw new Error("message refused");
    };
    await expect(shell.invokeCommand("is_packaged_app")).rejects.toBe("message refused");
  });
});
