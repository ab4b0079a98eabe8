// The cloud-account driver. Until its engine is in place nothing is sent and no Drive copy
// can be downloaded: a reference of the account's own Drive folder fails, an older reference
// is asked of the script service.
import { texts } from "../../texts";
import type { SyncDriver } from "../driver";
import { legacyDriver } from "../legacy";
import { localDriver } from "../local";

export const cloudDriver: SyncDriver = {
  ...localDriver,
  downloadAttachment: async (ref) => {
    if (ref.appData) throw texts.driveUnavailable();
    return legacyDriver.downloadAttachment(ref);
  },
};
