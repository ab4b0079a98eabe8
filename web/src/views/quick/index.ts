// The quick and banner windows: one text box that becomes a note with Ctrl+Enter.
import { UNCLASSIFIED } from "../../constants";
import { context } from "../../context";
import { byId, hideElements } from "../../dom";
import { baseView } from "../view";
import type { PageView } from "../pageView";
import { loadQuickStyle } from "./quickStyle";

export function setUpQuick(): PageView {
  const body = document.body;
  byId("viewerArea").hidden = true;
  body.classList.add("quick-mode");
  if (context.isBanner) body.classList.add("banner-mode");
  hideElements("settingsButton");
  byId("resetSizeButton").hidden = false;
  byId<HTMLSelectElement>("categoryInput").value = UNCLASSIFIED;
  byId("titleText").textContent = UNCLASSIFIED;
  loadQuickStyle();
  return baseView();
}
