import { beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage } from "./memoryStorage";
import { loadLocale, normalizeLocale, translate } from "../../src/i18n/locale";
import { localeTables } from "../../src/i18n/messages";

function browserLanguages(languages: string[] | undefined, language = "en-US"): void {
  vi.stubGlobal("navigator", { languages, language });
}

beforeEach(() => {
  installStorage();
  vi.unstubAllGlobals();
});

describe("normalizeLocale", () => {
  it.each([
    ["ko-KR", "ko"],
    ["en_US", "en"],
    ["EN", "en"],
    ["ja-JP", "ja"],
    ["zh", "zh-Hans"],
    ["zh-CN", "zh-Hans"],
    ["zh_sg", "zh-Hans"],
    ["zh-Hans", "zh-Hans"],
    ["zh-Hant", "zh-Hans"],
    ["zh-TW", "zh-Hans"],
    ["zh-hk", "zh-Hans"],
    ["zh-Hant-TW", "zh-Hans"],
    ["fr", ""],
    ["", ""],
    [undefined, ""],
  ])("%s selects %j", (tag, expected) => {
    expect(normalizeLocale(tag)).toBe(expected);
  });
});

describe("loadLocale", () => {
  it.each([
    { name: "stored en_US", stored: "en_US", languages: ["ja"], expected: "en" },
    { name: "stored fr wins over the browser and falls back to Korean", stored: "fr", languages: ["ja"], expected: "ko" },
    { name: "fr-FR then zh-TW", stored: null, languages: ["fr-FR", "zh-TW"], expected: "zh-Hans" },
    { name: "de then ja", stored: null, languages: ["de", "ja"], expected: "ja" },
    { name: "de then it", stored: null, languages: ["de", "it"], expected: "ko" },
    { name: "no list, single language", stored: null, languages: undefined, language: "ja-JP", expected: "ja" },
  ])("$name → $expected", ({ stored, languages, language, expected }) => {
    if (stored !== null) localStorage.setItem("tovanRil.locale", stored);
    browserLanguages(languages, language);
    expect(loadLocale()).toBe(expected);
  });

  it("unreadable storage falls back to the browser's languages", () => {
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    browserLanguages(["en-GB"]);
    expect(loadLocale()).toBe("en");
  });
});

describe("message tables", () => {
  it("every table holds the same 84 keys, none empty", () => {
    const keys = Object.keys(localeTables[0].messages).sort();
    expect(keys).toHaveLength(84);
    for (const table of localeTables) {
      expect(Object.keys(table.messages).sort()).toEqual(keys);
      expect(Object.values(table.messages).every((text) => text.length > 0)).toBe(true);
    }
    expect(localeTables.map((table) => [table.name, table.nativeName])).toEqual([
      ["ko", "한국어"],
      ["en", "English"],
      ["ja", "日本語"],
      ["zh-Hans", "简体中文"],
    ]);
  });

  it("a key missing in the current table falls back to English, then Korean, then the fallback", () => {
    browserLanguages(["ja"]);
    loadLocale();
    const ja = localeTables[2].messages;
    const en = localeTables[1].messages;
    const saved = { ja: ja["desktop.sync"], en: en["desktop.sync"] };
    try {
      delete ja["desktop.sync"];
      expect(translate("desktop.sync")).toBe("Sync");
      delete en["desktop.sync"];
      expect(translate("desktop.sync")).toBe("동기화");
      expect(translate("desktop.nothing", "fallback")).toBe("fallback");
      expect(translate("desktop.nothing")).toBe("desktop.nothing");
    } finally {
      ja["desktop.sync"] = saved.ja;
      en["desktop.sync"] = saved.en;
    }
  });
});
