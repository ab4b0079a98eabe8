// Where the page's Korean lives: texts that follow the language in the message tables,
// texts that are Korean in every language in texts.ts, Korean names kept in data in
// constants.ts, and the default categories beside the category list. A Korean string
// anywhere else is a text that lost its way.
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";

const SRC = fileURLToPath(new URL("../../src", import.meta.url));
const HOMES = ["i18n/messages.ts", "texts.ts", "constants.ts", "store/categories.ts"];
const HANGUL = /[\uac00-\ud7a3]/;

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return entry.name.endsWith(".ts") ? [path] : [];
  });
}

// Strings and template literals are kept, comments dropped.
const TOKENS = /"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|`(?:\\.|[^`\\])*`|\/\*[\s\S]*?\*\/|\/\/[^\n]*/g;

/** "file:line: literal" for each string literal of the text holding Korean. */
function koreanLiterals(file: string, text: string): string[] {
  const found: string[] = [];
  for (const match of text.matchAll(TOKENS)) {
    const token = match[0];
    if (token.startsWith("/") || !HANGUL.test(token)) continue;
    const line = text.slice(0, match.index).split("\n").length;
    found.push(`${file}:${line}: ${token}`);
  }
  return found;
}

it("finds a Korean literal and passes over Korean comments", () => {
  const text = '// "메모" in a comment\n/* 설명 */ const url = "https://x/"; // 주석\nconst label = `${n}개의 메모`;\n';
  expect(koreanLiterals("a.ts", text)).toEqual(["a.ts:3: `${n}개의 메모`"]);
});

it("Korean strings live only in their homes", () => {
  const strays = sources(SRC)
    .map((file) => relative(SRC, file))
    .filter((file) => !HOMES.includes(file))
    .flatMap((file) => koreanLiterals(file, readFileSync(join(SRC, file), "utf8")));
  expect(strays).toEqual([]);
});
