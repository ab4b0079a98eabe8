// The one chooser that hands each call of the page to the synchronisation in force at that
// moment: the cloud account, the script service or local-only.
import { cloudDriver, rememberPurgesForDrive } from "./cloud";
import { lastSyncedAccount } from "./cloud/localState";
import { legacyDriver } from "./legacy";
import { localDriver } from "./local";
import { syncMode } from "./mode";
import type { SyncDriver } from "./syncDriver";

function activeDriver(): SyncDriver {
  switch (syncMode()) {
    case "cloud":
      return cloudDriver;
    case "legacy":
      return legacyDriver;
    default:
      return localDriver;
  }
}

/** Every operation goes to the driver in force when it is called. */
export const sync: SyncDriver = {
  syncOnRequest: () => activeDriver().syncOnRequest(),
  syncPassively: () => activeDriver().syncPassively(),
  drainQueue: () => activeDriver().drainQueue(),
  answerBoardSyncRequest: (requestId) => activeDriver().answerBoardSyncRequest(requestId),
  refreshCategory: (category) => activeDriver().refreshCategory(category),
  downloadAttachment: (ref) => activeDriver().downloadAttachment(ref),
  fileLink: (ref) => activeDriver().fileLink(ref),
  trashNotes: () => activeDriver().trashNotes(),
  restoreNote: (id) => activeDriver().restoreNote(id),
  // A computer that has synchronised with an account remembers a purge for Drive whichever
  // synchronisation is in force, or the note would come back from Drive at the next connection.
  purgeNotes: async (ids) => {
    const driver = activeDriver();
    await driver.purgeNotes(ids);
    if (driver !== cloudDriver && lastSyncedAccount() !== "") rememberPurgesForDrive(ids);
  },
  fetchCategories: () => activeDriver().fetchCategories(),
  saveCategories: (categories) => activeDriver().saveCategories(categories),
  keptOperations: (operations) => activeDriver().keptOperations(operations),
  remoteSide: () => activeDriver().remoteSide(),
  fileAccess: (ref) => activeDriver().fileAccess(ref),
};
