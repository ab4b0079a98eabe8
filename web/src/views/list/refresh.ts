// The list refresh of list windows: the local notes at once, then what the synchronisation
// in force adds. At start, on focus, on the refresh button and on a filter change.
import { emitEvent, errorText } from "../../shell";
import { context } from "../../context";
import { readNotes, visibleNotes, type NoteRecord } from "../../store/notes";
import { readQueue } from "../../store/queue";
import { sync } from "../../sync/driver";
import { lastSyncError } from "../../sync/lastError";
import { syncMode } from "../../sync/mode";
import { texts } from "../../texts";
import { listStatus } from "../rows/listStatus";
import { listCategory } from "../view";

export async function refreshList(render: (notes: NoteRecord[]) => void, askForSync = true): Promise<void> {
  if (!context.isListWindow) return;
  const category = listCategory();
  const renderLocal = (): number => {
    const shown = visibleNotes(readNotes(), category);
    render(shown);
    return shown.length;
  };
  const count = renderLocal();
  const queued = readQueue().length;
  switch (syncMode()) {
    case "local":
      // Nothing to synchronise with: the notes of this computer, and how to connect.
      listStatus(texts.connectPrompt());
      return;
    case "cloud":
      listStatus(texts.noteCount(count, queued));
      if (askForSync) await emitEvent("sync-request").catch(() => undefined);
      return;
    case "legacy": {
      if (queued > 0) {
        const error = lastSyncError();
        listStatus(error ? texts.syncFailedCount(queued, error) : texts.noteCount(count, queued));
        await emitEvent("sync-schedule").catch(() => undefined);
        return;
      }
      listStatus(texts.syncingList(count));
      try {
        await sync.refreshCategory(category);
        listStatus(texts.noteCount(renderLocal()));
      } catch (error) {
        listStatus(errorText(error));
      }
    }
  }
}
