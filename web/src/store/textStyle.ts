// The style of a note's text: size, weight and colour.
import { isHexColour } from "./colour";

export interface TextStyle {
  fontSize: number;
  bold: boolean;
  color: string;
}

export const DEFAULT_TEXT_COLOR = "#302c20";
export const DEFAULT_FONT_SIZE = 16;
export const MIN_FONT_SIZE = 12;
export const MAX_FONT_SIZE = 40;

export function normalizeTextStyle(style: unknown, defaultSize = DEFAULT_FONT_SIZE): TextStyle {
  const source = (style !== null && typeof style === "object" ? style : {}) as Record<string, unknown>;
  const size = Number(source.fontSize);
  return {
    fontSize: Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, !size || Number.isNaN(size) ? defaultSize : size)),
    bold: Boolean(source.bold),
    color: isHexColour(source.color) ? source.color : DEFAULT_TEXT_COLOR,
  };
}

export function isDefaultTextStyle(style: TextStyle): boolean {
  return style.fontSize === DEFAULT_FONT_SIZE && !style.bold && style.color === DEFAULT_TEXT_COLOR;
}

/** The CSS values that draw a text in a style. */
export function textStyleCss(style: TextStyle): { fontSize: string; fontWeight: string; color: string } {
  return { fontSize: `${style.fontSize}px`, fontWeight: style.bold ? "700" : "400", color: style.color };
}
