// The quick-note road and the pieces every composer shares: plugged into the page at load.
import { registerOperations } from "../registry";
import { loadComposerStyle } from "./formatToolbar";
import { loadQuickStyle } from "./quickStyle";
import { initWindowGeometry, listenBoardLayout } from "./windowGeometry";
import { wireQuickInputs } from "./wiring";

registerOperations({ initWindowGeometry, loadQuickStyle, loadComposerStyle });
wireQuickInputs();
void listenBoardLayout();
