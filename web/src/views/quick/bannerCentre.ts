// Banner windows centre their text vertically through the text box's inner spacing.
import { context } from "../../context";
import { byId } from "../../dom";

let frame = 0;

function centre(): void {
  const box = byId<HTMLTextAreaElement>("noteInput");
  // The spacing of the last centring would keep a shrunken window's box as tall as before.
  box.style.paddingTop = "0px";
  box.style.paddingBottom = "0px";
  const width = Math.max(40, box.clientWidth - 36);
  if (!box.clientHeight) return;
  const computed = getComputedStyle(box);
  const probe = document.createElement("div");
  Object.assign(probe.style, {
    position: "fixed",
    left: "-10000px",
    top: "0",
    visibility: "hidden",
    width: `${width}px`,
    height: "auto",
    whiteSpace: "pre-wrap",
    wordBreak: "break-all",
    overflowWrap: "anywhere",
    font: computed.font,
    fontWeight: computed.fontWeight,
    letterSpacing: computed.letterSpacing,
    lineHeight: computed.lineHeight,
  });
  probe.textContent = box.value || " ";
  document.body.append(probe);
  const textHeight = probe.getBoundingClientRect().height;
  probe.remove();
  const space = Math.max(0, Math.floor((box.clientHeight - textHeight) / 2));
  const shift = Math.round(byId("titleBar").offsetHeight / 2);
  box.style.paddingTop = `${Math.max(0, space - shift)}px`;
  box.style.paddingBottom = `${space + shift}px`;
}

/** Centres the banner text in the next frame; a newer request replaces a pending one. */
export function centerBannerText(): void {
  if (!context.isBanner) return;
  cancelAnimationFrame(frame);
  frame = requestAnimationFrame(centre);
}
