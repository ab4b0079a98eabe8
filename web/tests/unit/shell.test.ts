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

describe("event deliveries", () => {
  const deliver = (event: string, text: string) => (window as Window).__plumquill!.deliver(event, text);

  it("hands every handler the value of the payload text, read once", async () => {
    const seen: unknown[] = [];
    const parse = vi.spyOn(JSON, "parse");
    const stop = [await shell.listenEvent("e-value", (value) => void seen.push(value)), await shell.listenEvent("e-value", (value) => void seen.push(value))];
    deliver("e-value", '{"__proto__":{"x":1},"a":[1,"토반"]}');
    expect(parse).toHaveBeenCalledTimes(1);
    expect(seen[0]).toBe(seen[1]);
    expect(Object.keys(seen[0] as object)).toEqual(["__proto__", "a"]);
    stop.forEach((unlisten) => unlisten());
    parse.mockRestore();
  });

  it("leaves the text unread while no handler asks for the value", async () => {
    const parse = vi.spyOn(JSON, "parse");
    let text = "";
    const unlisten = await shell.listenEventPayload("e-text", (payload) => void (text = payload.text));
    deliver("e-text", '{"notes":[],"revision":3}');
    expect(text).toBe('{"notes":[],"revision":3}');
    expect(parse).not.toHaveBeenCalled();
    unlisten();
    parse.mockRestore();
  });

  it("a payload that does not read passes to the other handlers", async () => {
    const seen: string[] = [];
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const stop = [await shell.listenEvent("e-bad", () => void seen.push("value")), await shell.listenEventPayload("e-bad", (payload) => void seen.push(payload.text))];
    deliver("e-bad", "{");
    expect(seen).toEqual(["{"]);
    expect(error).toHaveBeenCalledTimes(1);
    stop.forEach((unlisten) => unlisten());
    error.mockRestore();
  });

  // As the native side writes payloads: compact, members sorted by key at every depth.
  it.each([
    ['{"notes":[],"revision":7}', true],
    ['{"revision":7}', true],
    ['{"notes":[{"id":"a","revision":7}],"revision":7}', true],
    ['{"notes":[{"id":"a","revision":7}]}', false],
    ['{"notes":{"revision":7}}', false],
    ['{"notes":[],"revision":70}', false],
    ['{"notes":[],"revision":17}', false],
    ['{"notes":[],"revision":"7"}', false],
    ['{"a":"\\",\\"revision\\":7}"}', false],
    ['[{"revision":7}]', false],
    ["null", false],
  ])("%s ends with the member revision 7: %s", (text, expected) => {
    const payload = new shell.EventPayload(text);
    expect(payload.endsWithMember("revision", 7)).toBe(expected);
    if (expected) expect((payload.value() as { revision: unknown }).revision).toBe(7);
  });
});
