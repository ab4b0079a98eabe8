// The page's start-up, the same in every window; the label decides what it shows. The one
// place that puts the page's parts together.
import "./styles.css";
import { currentWindow } from "./shell";
import { initContext, context } from "./context";
import { wireFormatToolbar } from "./composer/formatToolbar";
import { listenQuickInputFocus, runStartupActions, wireEvents } from "./events";
import { applyTranslations, followLocaleChoice, loadLocale } from "./i18n/locale";
import { setUpMode } from "./modes";
import { loadCategories } from "./store/categories";
import { centerBannerText } from "./views/quick/bannerCentre";
import { wireQuickInputs } from "./views/quick/wiring";
import { wireAccountControls } from "./views/settings/accountBox";
import { prepareBoardSync } from "./views/syncButton";
import { drawSyncReports } from "./views/syncReports";
import { applyWindowColour } from "./window/colour";
import { watchSidePanels } from "./window/cover";
import { finishWindowInit } from "./window/init";
import { wireShellFiles } from "./window/shellFiles";
import { wireTitleBar } from "./window/titleBar";
import { listenBoardLayout } from "./window/windowGeometry";

/** The page's stylesheet, once applied (or a second at most: one that failed before this
 *  looked sends no event). WebKit may run the script before the stylesheet has loaded: a
 *  list set up meanwhile measures unstyled rows, and the board then builds a card for every
 *  note before it is shown. */
function stylesheetLoaded(): Promise<void> {
  const link = document.querySelector<HTMLLinkElement>('link[rel="stylesheet"]');
  if (!link || link.sheet) return Promise.resolve();
  return new Promise((resolve) => {
    link.addEventListener("load", () => resolve(), { once: true });
    link.addEventListener("error", () => resolve(), { once: true });
    setTimeout(resolve, 1000);
  });
}

async function start(): Promise<void> {
  drawSyncReports();
  wireTitleBar();
  watchSidePanels();
  wireShellFiles();
  wireFormatToolbar();
  void listenBoardLayout();
  loadLocale();
  applyTranslations(document);
  followLocaleChoice();
  const categories = loadCategories();
  initContext(currentWindow(), categories);
  const focusListener = listenQuickInputFocus();
  await stylesheetLoaded();
  const view = setUpMode();
  wireQuickInputs(view);
  if (context.hasBoardSync) prepareBoardSync();
  if (context.label === "viewer") wireAccountControls();
  applyWindowColour();
  const finished = finishWindowInit(centerBannerText);
  await focusListener;
  await wireEvents(view);
  await runStartupActions(view);
  await finished;
  // Marks a page whose start-up has run (read by the browser and end-to-end checks).
  document.body.dataset.started = "1";
}

void start();
