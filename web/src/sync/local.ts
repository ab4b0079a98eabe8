// Local-only mode: notes stay on this computer, so there is nothing to send or fetch. A board's
// sync request is still answered: with the word that no account is connected.
import { answerWithoutAccount } from "./boardAnswer";
import type { SyncDriver } from "./syncDriver";

const nothing = async (): Promise<void> => undefined;

export const localDriver: SyncDriver = {
  syncOnRequest: nothing,
  syncPassively: nothing,
  drainQueue: nothing,
  answerBoardSyncRequest: answerWithoutAccount,
  refreshCategory: async () => null,
  downloadAttachment: async () => null,
  fileLink: async () => null,
  // The trash is the store's own; restores and purges stay on this computer.
  trashNotes: async () => null,
  restoreNote: async () => null,
  purgeNotes: nothing,
  fetchCategories: nothing,
  saveCategories: async () => null,
  remoteSide: () => "none",
  fileAccess: () => "none",
};
