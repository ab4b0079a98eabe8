// The script-service commands as the page sees them, answered by an in-memory web app that
// keeps notes the way the user's service does: its own ids and revisions, stale updates
// refused, uploads answered with a reference. Failures and held answers are set per test.
import { invokeCommand } from "./shellMock";

export const STALE_TEXT = "다른 기기에서 이 메모가 먼저 수정되었습니다. 새로고침 후 다시 시도하세요.";

type Args = Record<string, unknown>;
type ServiceNote = Record<string, unknown> & { id: string; revision: number; archived: boolean };

export class FakeScriptService {
  notes: ServiceNote[] = [];
  /** Local attachment files, as `load_local_attachment` answers them. */
  attachments = new Map<string, { mimeType: string; dataBase64: string }>();
  /** The size the next uploads report (the service may not know it). */
  uploadSize: number | null = null;
  private failures = new Map<string, { error: unknown; skip: number }>();
  private holds = new Map<string, Promise<void>>();
  private nextNote = 1;
  private nextFile = 1;

  constructor() {
    invokeCommand.mockImplementation((name, args) => this.answer(name, args ?? {}));
  }

  /** The script-service commands called so far, in order. */
  commands(): string[] {
    return invokeCommand.mock.calls.map(([name]) => name).filter((name) => name.includes("google"));
  }

  /** The arguments of every call of one command. */
  argsOf(name: string): Args[] {
    return invokeCommand.mock.calls.filter(([called]) => called === name).map(([, args]) => args ?? {});
  }

  /** A call of `name` fails with `error`: the next one, or the one after `skip` answered. */
  fail(name: string, error: unknown, skip = 0): void {
    this.failures.set(name, { error, skip });
  }

  /** The next call of `name` waits for the returned release before it answers. */
  hold(name: string): () => void {
    let release!: () => void;
    this.holds.set(name, new Promise<void>((resolve) => (release = resolve)));
    return release;
  }

  add(fields: Partial<ServiceNote> & { id: string }): ServiceNote {
    const note = { category: "미분류", content: "", archived: false, revision: 1, ...fields } as ServiceNote;
    this.notes.push(note);
    return note;
  }

  find(id: unknown): ServiceNote | undefined {
    return this.notes.find((note) => note.id === id);
  }

  private async answer(name: string, args: Args): Promise<unknown> {
    const hold = this.holds.get(name);
    if (hold) {
      this.holds.delete(name);
      await hold;
    }
    const failure = this.failures.get(name);
    if (failure && failure.skip-- === 0) {
      this.failures.delete(name);
      throw failure.error;
    }
    return this.act(name, args);
  }

  private act(name: string, args: Args): unknown {
    const copy = (note: ServiceNote | undefined) => (note ? structuredClone(note) : null);
    switch (name) {
      case "save_to_google":
        return copy(
          this.add({
            id: `note-${this.nextNote++}`,
            category: args.category as string,
            content: args.content as string,
            imageRefs: args.imageRefs,
            textStyle: args.textStyle,
          }),
        );
      case "update_google_note": {
        const note = this.find(args.id);
        if (!note) throw "메모를 찾을 수 없습니다.";
        if (Number(args.revision) < note.revision) throw STALE_TEXT;
        const { url: _url, token: _token, ...fields } = args;
        Object.assign(note, fields, { revision: note.revision + 1 });
        return copy(note);
      }
      case "delete_google_note":
      case "restore_google_note": {
        const note = this.find(args.id);
        if (!note) throw "메모를 찾을 수 없습니다.";
        note.archived = name === "delete_google_note";
        return name === "delete_google_note" ? null : copy(note);
      }
      case "get_google_trash":
        return this.notes.filter((note) => note.archived).map(copy);
      case "purge_google_notes":
        this.notes = this.notes.filter((note) => !(args.ids as string[]).includes(note.id));
        return null;
      case "get_google_file_url":
        return { url: `https://drive.google.com/file/d/${String(args.driveFileId)}/view` };
      case "get_google_notes":
        return this.notes.filter((note) => !note.archived && (!args.category || note.category === args.category)).map(copy);
      case "upload_google_image":
      case "upload_google_file":
        return {
          localId: args.localId,
          driveFileId: `drive-${this.nextFile++}`,
          mimeType: args.mimeType,
          name: args.name,
          kind: "as the service says",
          size: this.uploadSize ?? Buffer.from(String(args.dataBase64), "base64").length,
        };
      case "load_local_attachment":
        return this.attachments.get(args.id as string) ?? null;
      default:
        return null;
    }
  }
}
