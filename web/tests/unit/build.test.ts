// The built page is what the program embeds: index.html, one hashed script, one hashed stylesheet.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, inject, it } from "vitest";

const dist = `${inject("pageDir")}/`;

it("the build holds index.html, one hashed script and one hashed stylesheet, linked from the root", () => {
  const files = readdirSync(dist, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name).slice(dist.length))
    .sort();
  expect(files).toHaveLength(3);
  const [script, style] = [files.find((file) => file.endsWith(".js")), files.find((file) => file.endsWith(".css"))];
  expect(script).toMatch(/^assets\/index-[\w-]{8}\.js$/);
  expect(style).toMatch(/^assets\/[\w]+-[\w-]{8}\.css$/);
  expect(files).toContain("index.html");
  const html = readFileSync(join(dist, "index.html"), "utf8");
  expect(html).toContain(`src="/${script}"`);
  expect(html).toContain(`href="/${style}"`);
});
