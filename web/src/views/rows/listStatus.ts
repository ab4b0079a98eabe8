// The status line every list window writes; only the viewer shows it.
import { byId } from "../../dom";

export function listStatus(text: string): void {
  const status = byId("viewerStatus");
  if (status.textContent !== text) status.textContent = text;
}
