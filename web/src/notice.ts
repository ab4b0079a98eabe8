// A status text the user must see, such as why a file was not attached: its line shows it for
// a while, also in the modes that otherwise keep the line hidden (post-it windows).
import { byId } from "./dom";

const NOTICE_TIME = 5_000;
const timers = new Map<string, ReturnType<typeof setTimeout>>();

export function showNotice(lineId: string, text: string): void {
  const line = byId(lineId);
  line.textContent = text;
  line.classList.add("notice");
  clearTimeout(timers.get(lineId));
  timers.set(lineId, setTimeout(() => line.classList.remove("notice"), NOTICE_TIME));
}
