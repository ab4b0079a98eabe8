// The window's title bar: dragging moves the window, its buttons hide it or reset its size.
import { startWindowDrag } from "../shell";
import { byId } from "../dom";
import { hideWindow } from "./hide";
import { resetWindowSize } from "./windowGeometry";

export function wireTitleBar(): void {
  byId("titleBar").addEventListener("mousedown", (event) => {
    if (event.button !== 0 || (event.target as Element | null)?.closest("button")) return;
    // The bar is a handle, not a place to type: the focus stays where the keys were going.
    event.preventDefault();
    // The shell begins the move only once the pointer moves on with the button held.
    startWindowDrag().catch(() => undefined);
  });
  byId("closeButton").addEventListener("click", hideWindow);
  byId("resetSizeButton").addEventListener("click", () => void resetWindowSize());
}
