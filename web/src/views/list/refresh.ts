// The list refresh of list windows: the local notes at once, then what the synchronisation
// in force adds. At start, on focus, on the refresh button and on a filter change.
import { errorText } from "../../errors";
import { context } from "../../context";
import { readNotes, visibleNotes, type NoteRecord } from "../../store/notes";
import { askForDrain, readQueue } from "../../store/queue";
import { sync } from "../../sync/driver";
import { requestSync } from "../../sync/requests";
import { texts } from "../../texts";
import { countStatus, listStatus } from "../rows/listStatus";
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
  switch (sync.remoteSide()) {
    case "none":
      // Nothing to synchronise with: the notes of this computer, and how to connect.
      listStatus(texts.connectPrompt());
      return;
    case "main":
      listStatus(countStatus(count));
      if (askForSync) await requestSync();
      return;
    case "list": {
      if (readQueue().length > 0) {
        // The queue goes first: `main` drains it, and a later refresh fetches.
        listStatus(countStatus(count));
        await askForDrain();
        return;
      }
      listStatus(texts.syncingList(count));
      try {
        const merged = await sync.refreshCategory(category);
        if (merged) render(merged);
        // A dropped fetch leaves the store's list, with what is queued now.
        listStatus(countStatus(merged ? merged.length : renderLocal()));
      } catch (error) {
        listStatus(errorText(error));
      }
    }
  }
}
