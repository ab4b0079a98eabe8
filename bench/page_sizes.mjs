#!/usr/bin/env node
// The built page's sizes after brotli (as the program embeds them) beside the sizes of the
// reference build. Builds web/dist first when it is missing.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const web = new URL("../web/", import.meta.url).pathname;
const dist = join(web, "dist");
if (!existsSync(join(dist, "index.html"))) {
  execFileSync("npm", ["--prefix", web, "run", "build"], { stdio: ["ignore", "ignore", "inherit"] });
}

const assets = readdirSync(join(dist, "assets"));
const only = (suffix) => {
  const found = assets.filter((name) => name.endsWith(suffix));
  if (found.length !== 1) throw new Error(`expected one ${suffix} file in web/dist/assets, found ${found.length}`);
  return join(dist, "assets", found[0]);
};

const brotli = (path) => {
  const bytes = readFileSync(path);
  return brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }).length;
};

const rows = [
  ["script", only(".js"), 33013],
  ["stylesheet", only(".css"), 5902],
  ["index.html", join(dist, "index.html"), 3508],
];

const number = (value) => value.toLocaleString("en-US");
console.log("page size (brotli, bytes)      built  reference  built/reference");
for (const [name, path, reference] of rows) {
  const built = brotli(path);
  console.log(
    `${name.padEnd(26)} ${number(built).padStart(9)} ${number(reference).padStart(10)} ${(built / reference).toFixed(2).padStart(16)}`,
  );
}
