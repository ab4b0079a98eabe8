// The page's module graph, type-only imports included: no import circle, and the layers kept.
//   store/    the notes and what belongs with them; reaches the native side (shell.ts), never
//             the DOM, the window label or any layer above it.
//   sync/     the synchronisations behind the `SyncDriver` seam (sync/driver.ts); reaches the
//             store and the native side, draws nothing (what it has to show goes through
//             sync/reports.ts) and imports no view, window or composer module.
//   window/   this window and the desktop around it: the one layer above store and sync that
//             reaches the native side for the views (title, drag, geometry, dropped files, the
//             browser, launch at login, shortcuts); imports no view or composer module.
//   composer/ the composers' parts the views share; no native side, no view.
//   views/    draw and wire the page; reach the notes through store, the synchronisation through
//             `sync` (never asking which one is in force: the drivers answer what differs), and
//             the native side only through store, sync and window. Only the settings panel's
//             account box knows the cloud account's own module; no view knows the script
//             service's.
//   events.ts, modes.ts, main.ts: the page's wiring, the one place that puts the layers together.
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

/** The page modules a file imports or re-exports from, type-only imports included: a type
 *  that needs its user's module is as much a circle to a reader as a value that does. */
function imports(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const found: string[] = [];
  for (const match of text.matchAll(/^\s*(?:import|export)\s+(?:type\s+)?(?:[^"';]*?\s+from\s+)?["'](\.[^"']+)["']/gm)) {
    const base = join(dirname(file), match[1]);
    const target = [`${base}.ts`, join(base, "index.ts"), base].find((path) => path.endsWith(".ts") && existsSync(path));
    if (target) found.push(target);
  }
  return found;
}

const files = sources(SRC);
const graph = new Map(files.map((file) => [file, imports(file)]));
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

const WIRING = new Set(["events.ts", "modes.ts", "main.ts"]);
const under = (folder: string) => (target: string) => target.startsWith(folder);

interface Layer {
  /** The files the rule holds for. */
  holds: (file: string) => boolean;
  /** An import the layer must not make, and why. */
  refuses: [(target: string) => boolean, string][];
  /** Text the files must not hold, when the rule is about more than imports. */
  text?: RegExp;
}

const drawing: [(target: string) => boolean, string][] = [
  [under("views/"), "a view"],
  [under("window/"), "a window module"],
  [under("composer/"), "a composer module"],
  [(target) => target === "dom.ts" || target === "notice.ts", "the DOM"],
  [(target) => WIRING.has(target), "the page's wiring"],
];

const LAYERS: Record<string, Layer> = {
  store: {
    holds: under("store/"),
    refuses: [...drawing, [(target) => target === "context.ts", "the window's context"], [under("sync/"), "the synchronisation"]],
    text: /\bdocument\b|HTMLElement|currentWindow/,
  },
  sync: { holds: under("sync/"), refuses: drawing, text: /\bdocument\b|HTMLElement/ },
  window: { holds: under("window/"), refuses: [[under("views/"), "a view"], [under("composer/"), "a composer module"]] },
  composer: { holds: under("composer/"), refuses: [[under("views/"), "a view"], [(target) => target === "shell.ts", "the native bridge"]] },
  views: {
    holds: under("views/"),
    refuses: [
      [(target) => target === "shell.ts", "the native bridge"],
      [under("sync/legacy/"), "the script service's driver"],
      [(target) => target === "sync/mode.ts", "the chooser of the synchronisation"],
      [under("sync/cloud/"), "the cloud account's driver"],
    ],
    text: /\bsyncMode\b/,
  },
};

// The settings panel stores the script service's URL and token, and its account box is the
// cloud account's own: the two views that know a synchronisation by name.
const ALLOWED = new Set(["views/settings/settingsPanel.ts -> sync/mode.ts", "views/settings/settingsPanel.ts -> sync/cloud/session.ts", "views/settings/accountBox.ts -> sync/cloud/account.ts", "views/settings/accountBox.ts -> sync/cloud/session.ts"]);

/** What a file imports against its layer's rule, as "file -> target (why)". */
function refusedImports(file: string): string[] {
  const from = name(file);
  const found: string[] = [];
  for (const layer of Object.values(LAYERS)) {
    if (!layer.holds(from)) continue;
    for (const target of (graph.get(file) ?? []).map(name)) {
      const refused = layer.refuses.find(([matches]) => matches(target));
      if (refused && !ALLOWED.has(`${from} -> ${target}`)) found.push(`${from} -> ${target} (${refused[1]})`);
    }
  }
  return found;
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

  it.each(files.map(name).filter((file) => Object.values(LAYERS).some((layer) => layer.holds(file))))(
    "%s keeps to its layer",
    (file) => {
      expect(refusedImports(join(SRC, file))).toEqual([]);
      const text = readFileSync(join(SRC, file), "utf8");
      for (const layer of Object.values(LAYERS)) if (layer.holds(file) && layer.text) expect(text).not.toMatch(layer.text);
    },
  );

  it.each([
    ["sync/cloud/planted.ts", "views/view.ts"],
    ["sync/planted.ts", "dom.ts"],
    ["store/planted.ts", "sync/driver.ts"],
    ["views/planted.ts", "shell.ts"],
    ["views/list/planted.ts", "sync/legacy/files.ts"],
    ["composer/planted.ts", "views/view.ts"],
    ["window/planted.ts", "views/view.ts"],
  ])("the checker refuses %s importing %s", (planted, target) => {
    const file = join(SRC, planted);
    graph.set(file, [join(SRC, target)]);
    try {
      expect(refusedImports(file)).toHaveLength(1);
    } finally {
      graph.delete(file);
    }
  });
});
