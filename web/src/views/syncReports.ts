// Where this window draws what the synchronisation reports.
import { context } from "../context";
import { byId } from "../dom";
import { reportTo } from "../sync/reports";
import { drawAccountLine } from "./settings/accountLine";

export function drawSyncReports(): void {
  reportTo({
    statusLine: (text) => {
      byId("statusText").textContent = text;
    },
    // The viewer shows its list's status line; every other window its own.
    usageLine: (text) => {
      const status = document.getElementById(context.label === "viewer" ? "viewerStatus" : "statusText");
      if (status) status.textContent = text;
    },
    accountLine: drawAccountLine,
  });
}
