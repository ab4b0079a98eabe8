// The window's mode, chosen once from its label: quick, list (viewer or post-it) or board.
// Each mode's view module sets up its part of the markup and gives the view the wiring uses.
import { context } from "./context";
import { setUpBoard } from "./views/board";
import { setUpList } from "./views/list";
import { setUpPostIt } from "./views/postIt";
import { setUpQuick } from "./views/quick";
import type { PageView } from "./views/pageView";

export function setUpMode(): PageView {
  if (context.isBoard) return setUpBoard();
  if (context.isListWindow) return context.windowCategory ? setUpPostIt() : setUpList();
  return setUpQuick();
}
