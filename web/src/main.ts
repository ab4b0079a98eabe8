// The page's start-up, the same in every window; the label decides what it shows.
import "./styles.css";
import { currentWindow } from "./shell";
import { initContext, context } from "./context";
import { applyTranslations, loadLocale } from "./i18n/locale";
import { loadCategories } from "./store/categories";
import { applyWindowColour, finishWindowInit, setUpMode } from "./modes";
import { prepareBoardSync } from "./boardSync";
import { listenQuickInputFocus, runStartupActions, wireEvents } from "./events";
import "./quick";

async function start(): Promise<void> {
  loadLocale();
  applyTranslations(document);
  const categories = loadCategories();
  initContext(currentWindow(), categories);
  const focusListener = listenQuickInputFocus();
  setUpMode();
  if (context.hasBoardSync) prepareBoardSync();
  applyWindowColour();
  const finished = finishWindowInit();
  await focusListener;
  await wireEvents();
  await runStartupActions();
  await finished;
  // Marks a page whose start-up has run (read by the browser and end-to-end checks).
  document.body.dataset.started = "1";
}

void start();
