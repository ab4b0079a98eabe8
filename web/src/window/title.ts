// A post-it window's title: its category's name, in its title bar and in the desktop's window
// lists, which otherwise keep the name the window was built with.
import { setWindowTitle } from "../shell";
import { byId } from "../dom";

export function showCategoryTitle(name: string): void {
  byId("titleText").textContent = name;
  setWindowTitle(name).catch(() => undefined);
}
