// The page's module graph: no import circle, and a store that never reaches the DOM or the
// window it runs in.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const SRC = fileURLToPath(new URL("../../src", import.meta.url));

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return entry.name.endsWith(".ts") ? [path] : [];
  });
}

/** The modules a file loads at run time (type-only imports are erased by the compiler). */
function runtimeImports(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const found: string[] = [];
  for (const match of text.matchAll(/^\s*(?:import|export)\s+(type\s+)?(?:[^"';]*?\s+from\s+)?["'](\.[^"']+)["']/gm)) {
    if (match[1]) continue;
    const base = join(dirname(file), match[2]);
    const target = [`${base}.ts`, join(base, "index.ts"), base].find((path) => path.endsWith(".ts") && existsSync(path));
    if (target) found.push(target);
  }
  return found;
}

const files = sources(SRC);
const graph = new Map(files.map((file) => [file, runtimeImports(file)]));
const name = (file: string): string => relative(SRC, file);

function findCircle(): string[] | null {
  const state = new Map<string, "open" | "done">();
  const trail: string[] = [];
  const visit = (file: string): string[] | null => {
    if (state.get(file) === "done") return null;
    if (state.get(file) === "open") return [...trail.slice(trail.indexOf(file)), file].map(name);
    state.set(file, "open");
    trail.push(file);
    for (const next of graph.get(file) ?? []) {
      const circle = visit(next);
      if (circle) return circle;
    }
    trail.pop();
    state.set(file, "done");
    return null;
  };
  for (const file of files) {
    const circle = visit(file);
    if (circle) return circle;
  }
  return null;
}

describe("page modules", () => {
  it("import no circle", () => {
    expect(findCircle()).toBeNull();
  });

  it("the checker sees a circle where there is one", () => {
    graph.set("a.ts", ["b.ts"]);
    graph.set("b.ts", ["a.ts"]);
    files.push("a.ts");
    try {
      expect(findCircle()).not.toBeNull();
    } finally {
      files.pop();
      graph.delete("a.ts");
      graph.delete("b.ts");
    }
  });

  it.each(files.filter((file) => name(file).startsWith("store/")).map(name))(
    "%s touches neither the DOM nor the window label",
    (file) => {
      const text = readFileSync(join(SRC, file), "utf8");
      expect(text).not.toMatch(/\bdocument\b|HTMLElement|currentWindow|from "\.\.\/(context|views|window|composer|sync)/);
    },
  );
});
