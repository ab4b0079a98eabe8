// The steps the style toolbars take on a text style.
import { DEFAULT_FONT_SIZE, DEFAULT_TEXT_COLOR, MAX_FONT_SIZE, MIN_FONT_SIZE, type TextStyle } from "../store/textStyle";

export const FONT_STEP = 2;

export const resized = (style: TextStyle, step: number): TextStyle => ({
  ...style,
  fontSize: Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, style.fontSize + step)),
});

export const toggledBold = (style: TextStyle): TextStyle => ({ ...style, bold: !style.bold });

export const recoloured = (style: TextStyle, color: string | undefined): TextStyle => ({
  ...style,
  color: color || DEFAULT_TEXT_COLOR,
});

export const plainStyle = (): TextStyle => ({ fontSize: DEFAULT_FONT_SIZE, bold: false, color: DEFAULT_TEXT_COLOR });
