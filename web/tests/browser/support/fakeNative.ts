// A stand-in for the native side of the bridge, shared by every page of one browser
// context. It speaks the wire format of the real shell: invoke / emit / shell messages in,
// `window.__plumquill.deliver(event, payloadText)` out, to every page (the sender included),
// the payload as the native side writes it: compact JSON, members sorted by key.
// Commands get the native argument checks and texts; unknown names are refused.
import { readFileSync } from "node:fs";
import type { BrowserContext, Page } from "playwright-core";

type Kind = "text" | "bool" | "int" | "texts" | "json" | "categories" | "bindings" | "imageRefs";

/** The page-given argument keys of every native command in reading order, and per kind of
 *  argument a value it takes and one it refuses with its reason. The dispatcher's tests walk
 *  the real table with it and the unit tests walk this stand-in, so the two cannot drift. */
export interface CommandTable {
  kinds: Record<Kind, { valid: unknown; refused?: unknown; reason?: string }>;
  commands: { name: string; args: [string, Kind][] }[];
}

export const COMMAND_TABLE = JSON.parse(readFileSync(new URL("./commands.json", import.meta.url), "utf8")) as CommandTable;

/** The value with every object's members in key order, as the native side writes JSON. */
function sortedMembers(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedMembers);
  if (value === null || typeof value !== "object") return value;
  const entries = Object.entries(value).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return Object.fromEntries(entries.map(([key, member]) => [key, sortedMembers(member)]));
}

const COMMANDS: Record<string, [string, Kind][]> = Object.fromEntries(
  COMMAND_TABLE.commands.map((command) => [command.name, command.args]),
);

const ATTACHMENT_LIMIT = 10 * 1024 * 1024;
const ID_ERROR = "첨부 파일 식별자가 올바르지 않습니다.";

// How a found value is named in the native reader's messages.
function describe(value: unknown): string {
  if (value === null) return "null";
  if (typeof value === "boolean") return `boolean \`${value}\``;
  if (typeof value === "number") return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  if (typeof value === "string") return `string ${JSON.stringify(value)}`;
  return Array.isArray(value) ? "sequence" : "map";
}

const mismatch = (value: unknown, expected: string): string => `invalid type: ${describe(value)}, expected ${expected}`;

// A reader gives the reason a value does not fit, or null when it fits.
type Reader = (value: unknown) => string | null;

const readText: Reader = (value) => (typeof value === "string" ? null : mismatch(value, "a string"));
const readBool: Reader = (value) => (typeof value === "boolean" ? null : mismatch(value, "a boolean"));
const unsigned = (name: string, max: number): Reader => (value) => {
  if (typeof value !== "number" || !Number.isInteger(value)) return mismatch(value, name);
  return value < 0 || value > max ? `invalid value: ${describe(value)}, expected ${name}` : null;
};
const readI64: Reader = (value) => {
  if (typeof value !== "number" || !Number.isInteger(value)) return mismatch(value, "i64");
  return Number.isSafeInteger(value) ? null : `invalid value: ${describe(value)}, expected i64`;
};

function list(element: Reader): Reader {
  return (value) => {
    if (!Array.isArray(value)) return mismatch(value, "a sequence");
    for (const item of value) {
      const reason = element(item);
      if (reason) return reason;
    }
    return null;
  };
}

type Field = [key: string, reader: Reader, optional?: boolean];

// A record read from an object (members in key order, unknown keys skipped, then the first
// absent required field reported) or from an array of its fields in order.
function record(name: string, fields: Field[]): Reader {
  return (value) => {
    if (Array.isArray(value)) {
      for (const [index, [, reader, optional]] of fields.entries()) {
        if (index >= value.length) {
          if (optional) continue;
          return `invalid length ${value.length}, expected struct ${name} with ${fields.length} elements`;
        }
        const reason = reader(value[index]);
        if (reason) return reason;
      }
      return value.length > fields.length ? `invalid length ${value.length}, expected fewer elements in array` : null;
    }
    if (value === null || typeof value !== "object") return mismatch(value, `struct ${name}`);
    const members = value as Record<string, unknown>;
    for (const key of Object.keys(members).sort()) {
      const field = fields.find(([fieldKey]) => fieldKey === key);
      const reason = field ? field[1](members[key]) : null;
      if (reason) return reason;
    }
    const missing = fields.find(([key, , optional]) => !optional && !Object.hasOwn(members, key));
    return missing ? `missing field \`${missing[0]}\`` : null;
  };
}

const READERS: Record<Kind, Reader> = {
  text: readText,
  bool: readBool,
  int: readI64,
  json: () => null,
  texts: list(readText),
  categories: list(record("CategoryConfig", [["slot", unsigned("u8", 255)], ["name", readText], ["color", readText]])),
  bindings: list(record("ShortcutBinding", [["action", readText], ["shortcut", readText]])),
  imageRefs: list(
    record("ImageRef", [
      ["localId", readText],
      ["driveFileId", readText],
      ["mimeType", readText],
      ["name", readText],
      ["kind", readText, true],
      ["size", unsigned("u64", Number.MAX_SAFE_INTEGER), true],
    ]),
  ),
};

export interface CommandCall {
  window: string;
  name: string;
  args: Record<string, unknown>;
}
export interface EmittedEvent {
  window: string;
  event: string;
  payload: unknown;
}
export type CommandBody = (args: Record<string, unknown>, window: string) => unknown;

interface WindowState {
  position: { x: number; y: number };
  size: { width: number; height: number };
}

const INIT_SCRIPT = `
  window.webkit = { messageHandlers: { plumquill: { postMessage: async (text) => {
    // Answered the way the native side answers: the JSON text of {ok} or {error}.
    const reply = await window.__pqFakeNative(text);
    return JSON.stringify(reply.ok ? { ok: reply.value ?? null } : { error: reply.error });
  } } } };
`;

export class FakeNative {
  readonly calls: CommandCall[] = [];
  readonly emitted: EmittedEvent[] = [];
  readonly shellCalls: { window: string; op: string; args: Record<string, unknown> }[] = [];
  readonly backups: unknown[] = [];
  readonly setAside: unknown[] = [];
  migrationBackup: unknown = null;
  readonly attachments = new Map<string, { mimeType: string; dataBase64: string }>();
  categoryState: unknown = null;
  monitor: unknown = {
    name: "FAKE-1",
    position: { x: 0, y: 0 },
    size: { width: 1920, height: 1080 },
    scaleFactor: 1,
  };
  autostart = false;
  /** What "desktopSession" answers; "makeDesktopShortcut" turns an offer into a made one. */
  desktopSession: { shortcut: "not-needed" | "offered" | "made"; tray: boolean } = { shortcut: "not-needed", tray: true };
  /** Events whose emit from a page is refused, as a failing delivery would be. */
  readonly refusedEvents = new Set<string>();
  private readonly overrides = new Map<string, CommandBody>();
  private readonly windows = new Map<string, WindowState>();
  private readonly pages = new Set<Page>();
  private readonly deliveries = new Set<Promise<void>>();

  private constructor(private readonly context: BrowserContext) {}

  static async attach(context: BrowserContext): Promise<FakeNative> {
    const fake = new FakeNative(context);
    await context.exposeBinding("__pqFakeNative", async (source, text: string) => {
      try {
        return { ok: true, value: await fake.receive(source.page, text) };
      } catch (error) {
        return { ok: false, error: typeof error === "string" ? error : String(error) };
      }
    });
    await context.addInitScript(INIT_SCRIPT);
    return fake;
  }

  /** Opens a window's page and waits until its start-up has settled. */
  async open(origin: string, label: string): Promise<Page> {
    const page = await this.context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    this.pages.add(page);
    page.on("close", () => this.pages.delete(page));
    await page.goto(`${origin}/index.html?window=${encodeURIComponent(label)}`);
    try {
      await page.waitForFunction(() => document.body.dataset.started === "1", null, { polling: 50 });
    } catch (error) {
      throw new Error(`the ${label} page did not finish its start-up (${errors.join("; ") || String(error)})`);
    }
    return page;
  }

  /** Replaces the body of one command (a thrown text becomes its error). */
  handle(name: string, body: CommandBody): void {
    this.overrides.set(name, body);
  }

  /** Gives every command its default body again. */
  resetHandlers(): void {
    this.overrides.clear();
  }

  callsOf(name: string, window?: string): CommandCall[] {
    return this.calls.filter((call) => call.name === name && (window === undefined || call.window === window));
  }

  eventsOf(event: string): EmittedEvent[] {
    return this.emitted.filter((item) => item.event === event);
  }

  /** Delivers an event to every open page, as the native side does for its own events. */
  async emitFromNative(event: string, payload: unknown = null): Promise<void> {
    const text = JSON.stringify(sortedMembers(payload ?? null));
    const delivery = Promise.all(
      [...this.pages].map((page) =>
        page
          .evaluate(([name, value]) => window.__plumquill?.deliver(name, value), [event, text] as const)
          .catch(() => undefined),
      ),
    ).then(() => undefined);
    this.deliveries.add(delivery);
    try {
      await delivery;
    } finally {
      this.deliveries.delete(delivery);
    }
  }

  /** Resolves once every event sent so far has reached every page (a late broadcast of one
   *  test would otherwise write its notes back into the next test's store). */
  async deliveriesDone(): Promise<void> {
    while (this.deliveries.size > 0) await Promise.all([...this.deliveries]);
  }

  private windowState(label: string): WindowState {
    let state = this.windows.get(label);
    if (!state) {
      state = { position: { x: 100, y: 100 }, size: { width: 420, height: 300 } };
      this.windows.set(label, state);
    }
    return state;
  }

  private async receive(page: Page, text: string): Promise<unknown> {
    const message = JSON.parse(text) as Record<string, unknown>;
    const label = String(message.window ?? new URL(page.url()).searchParams.get("window") ?? "");
    switch (message.kind) {
      case "invoke":
        return this.invoke(label, String(message.name), (message.args ?? {}) as Record<string, unknown>);
      case "emit":
        if (this.refusedEvents.has(String(message.event))) throw "event delivery failed";
        this.emitted.push({ window: label, event: String(message.event), payload: message.payload });
        await this.emitFromNative(String(message.event), message.payload ?? null);
        return null;
      case "shell":
        return this.shell(label, String(message.op), (message.args ?? {}) as Record<string, unknown>);
      default:
        throw "message refused";
    }
  }

  private async invoke(window: string, name: string, args: Record<string, unknown>): Promise<unknown> {
    if (!Object.hasOwn(COMMANDS, name)) throw `Command ${name} not found`;
    this.calls.push({ window, name, args });
    const refused = argumentError(name, args);
    if (refused) throw refused;
    const override = this.overrides.get(name);
    if (override) return (await override(args, window)) ?? null;
    return this.defaultBody(name, args);
  }

  private async defaultBody(name: string, args: Record<string, unknown>): Promise<unknown> {
    switch (name) {
      case "hide_window":
        // The native side asks for a synchronisation before it hides or closes a window.
        this.emitted.push({ window: "native", event: "sync-request", payload: null });
        await this.emitFromNative("sync-request", null);
        return null;
      case "show_initialized_window":
      case "begin_note_drag":
        return null;
      case "set_category_state":
        this.categoryState = args.categories;
        return null;
      case "apply_shortcut_bindings":
        return [];
      case "is_packaged_app":
      case "is_packaged_autostart_enabled":
        return false;
      case "set_packaged_autostart_enabled":
        return false;
      case "save_local_backup": {
        const payload = args.payload as { notes?: unknown } | null;
        if (!payload || !Array.isArray(payload.notes)) throw "로컬 백업의 메모 형식이 올바르지 않습니다.";
        this.backups.push(payload);
        return null;
      }
      case "load_local_backup":
        return this.backups.at(-1) ?? null;
      case "set_aside_local_backup": {
        const payload = args.payload as { notes?: unknown } | null;
        if (!payload || !Array.isArray(payload.notes)) throw "로컬 백업의 메모 형식이 올바르지 않습니다.";
        this.setAside.push(payload);
        return `/home/user/.tovan-ril/recovery/unrestored-backup-${this.setAside.length}.json`;
      }
      case "save_migration_backup": {
        const payload = args.payload as { notes?: unknown } | null;
        if (!payload || !Array.isArray(payload.notes)) throw "로컬 백업의 메모 형식이 올바르지 않습니다.";
        this.migrationBackup = payload;
        return "/home/user/.tovan-ril/recovery/migration-backup.json";
      }
      case "save_local_attachment": {
        const id = checkAttachmentId(args.id);
        const data = String(args.dataBase64);
        if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(data)) {
          throw "첨부 파일 데이터가 올바르지 않습니다.";
        }
        const size = Buffer.from(data, "base64").length;
        if (size < 1 || size > ATTACHMENT_LIMIT) throw "첨부 파일은 10MB 이하만 저장할 수 있습니다.";
        const mimeType = String(args.mimeType).trim().slice(0, 120) || "application/octet-stream";
        if (!this.attachments.has(id)) this.attachments.set(id, { mimeType, dataBase64: data });
        return null;
      }
      case "load_local_attachment":
        return this.attachments.get(checkAttachmentId(args.id)) ?? null;
      case "delete_local_attachment":
        this.attachments.delete(checkAttachmentId(args.id));
        return null;
      default:
        // Sign-in and the script service reach outside services, which a test sets up itself.
        throw `${name}: no outside service in this test`;
    }
  }

  private shell(window: string, op: string, args: Record<string, unknown>): unknown {
    this.shellCalls.push({ window, op, args });
    const state = this.windowState(window);
    switch (op) {
      case "currentMonitor":
        return this.monitor;
      case "outerPosition":
        return state.position;
      case "outerSize":
        return state.size;
      case "setPosition":
        state.position = { x: Number(args.x), y: Number(args.y) };
        return null;
      case "setSize":
        state.size = { width: Number(args.width), height: Number(args.height) };
        return null;
      case "startDragging":
      case "setTitle":
        return null;
      case "openUrl":
        if (!/^(mailto:|tel:|https?:\/\/)/.test(String(args.url))) throw `url not allowed: ${String(args.url)}`;
        return null;
      case "appVersion":
        return "0.1.14";
      case "autostartIsEnabled":
        return this.autostart;
      case "autostartEnable":
        this.autostart = true;
        return null;
      case "autostartDisable":
        this.autostart = false;
        return null;
      case "desktopSession":
        return this.desktopSession;
      case "makeDesktopShortcut":
        if (this.desktopSession.shortcut === "not-needed") throw "this desktop has no shortcut to make";
        this.desktopSession = { ...this.desktopSession, shortcut: "made" };
        return null;
      default:
        throw `unknown shell operation ${op}`;
    }
  }
}

/** The native side's error for a known command's arguments, or null when they read. */
export function argumentError(name: string, args: Record<string, unknown>): string | null {
  for (const [key, kind] of COMMANDS[name]) {
    const reason = Object.hasOwn(args, key) ? READERS[kind](args[key]) : `command ${name} missing required key ${key}`;
    if (reason) return `invalid args \`${key}\` for command \`${name}\`: ${reason}`;
  }
  return null;
}

function checkAttachmentId(value: unknown): string {
  const id = String(value);
  if (!/^[A-Za-z0-9_-]{1,200}$/.test(id)) throw ID_ERROR;
  return id;
}
