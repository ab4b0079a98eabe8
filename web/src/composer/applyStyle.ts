// Drawing an element's text in a note text style.
import { textStyleCss, type TextStyle } from "../store/textStyle";

export function applyTextStyle(element: HTMLElement, style: TextStyle): void {
  Object.assign(element.style, textStyleCss(style));
}
