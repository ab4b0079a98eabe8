// The colours the page takes from storage, backups and other devices.

const HEX_COLOUR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/** A CSS hex colour: the only colours the page draws with, so that no stored or received
 *  text can make a style load anything. */
export const isHexColour = (value: unknown): value is string => typeof value === "string" && HEX_COLOUR.test(value);
