// A side panel (settings, category manager) covers the window below the title bar: while one
// is shown, the sections beside it take neither the focus nor the pointer, so Tab walks only
// what can be seen. The panel last in the page is the one on top.
const sidePanels = (): HTMLElement[] => [...document.querySelectorAll<HTMLElement>(".side-panel")];

/** Brings the cover up to date at once, for a closer about to focus what was covered. */
export function updateCover(): void {
  const panels = sidePanels();
  const top = panels.filter((panel) => panel.classList.contains("show")).at(-1);
  for (const section of panels[0]?.parentElement?.querySelectorAll<HTMLElement>(":scope > section") ?? []) {
    section.inert = top !== undefined && section !== top;
  }
}

/** Follows every side panel's showing and hiding, whoever shows or hides it. */
export function watchSidePanels(): void {
  const watcher = new MutationObserver(updateCover);
  for (const panel of sidePanels()) watcher.observe(panel, { attributes: true, attributeFilter: ["class"] });
}
