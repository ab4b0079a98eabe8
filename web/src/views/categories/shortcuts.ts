// The two modifier pairs the 24 global shortcuts are built from, stored by the page and handed
// to the native side when the user applies them.
import { errorText } from "../../errors";
import { byId } from "../../dom";
import { translate } from "../../i18n/locale";
import { texts } from "../../texts";
import { applyShortcutBindings, type ShortcutBinding } from "../../window/desktop";

interface ShortcutSettings {
  commandModifier: string;
  numberModifier: string;
}

export const SHORTCUT_SETTINGS_KEY = "plumquill-shortcut-settings";

const DEFAULT_SETTINGS: ShortcutSettings = { commandModifier: "Ctrl+Alt", numberModifier: "Ctrl+Super+Alt" };

const COMMAND_KEYS: readonly [action: string, key: string][] = [
  ["quick", "KeyN"],
  ["banner", "KeyB"],
  ["viewer", "KeyM"],
  ["board", "KeyA"],
];

export function loadShortcutSettings(): ShortcutSettings {
  try {
    const stored = JSON.parse(localStorage.getItem(SHORTCUT_SETTINGS_KEY) ?? "null") as Record<string, unknown> | null;
    if (stored && typeof stored === "object") {
      const { commandModifier, numberModifier } = stored;
      return {
        commandModifier: typeof commandModifier === "string" ? commandModifier : DEFAULT_SETTINGS.commandModifier,
        numberModifier: typeof numberModifier === "string" ? numberModifier : DEFAULT_SETTINGS.numberModifier,
      };
    }
  } catch {
    // unreadable settings are the defaults
  }
  return { ...DEFAULT_SETTINGS };
}

/** The four command shortcuts, then each number 0 to 9 by its top-row digit and its keypad key. */
export function buildShortcutBindings(settings: ShortcutSettings): ShortcutBinding[] {
  const bindings = COMMAND_KEYS.map(([action, key]) => ({ action, shortcut: `${settings.commandModifier}+${key}` }));
  for (let digit = 0; digit <= 9; digit++) {
    const action = `category-${digit}`;
    bindings.push({ action, shortcut: `${settings.numberModifier}+Digit${digit}` });
    bindings.push({ action, shortcut: `${settings.numberModifier}+Numpad${digit}` });
  }
  return bindings;
}

/** Registers the bindings and says which could not be registered. */
async function applyShortcutSettings(settings: ShortcutSettings): Promise<void> {
  const failed = await applyShortcutBindings(buildShortcutBindings(settings));
  byId("shortcutStatus").textContent = failed.length > 0 ? texts.shortcutsConflict(failed) : texts.shortcutsApplied();
}

const select = (id: string): HTMLSelectElement => byId<HTMLSelectElement>(id);

/** The manager's help line names the number keys of the stored choice ("Super" is the Win key). */
export function showShortcutHelp(): void {
  const keys = loadShortcutSettings().numberModifier.replaceAll("Super", "Win");
  byId("categoryManagerHelp").textContent = translate("desktop.categoryManagerHelp").replace("{keys}", keys);
}

export function showShortcutSettings(): void {
  const settings = loadShortcutSettings();
  select("commandModifierSelect").value = settings.commandModifier;
  select("numberModifierSelect").value = settings.numberModifier;
  byId("shortcutStatus").textContent = "";
  showShortcutHelp();
}

/** The apply button: the choice is stored first, so a failed registration keeps it. */
export async function saveShortcutSettings(): Promise<void> {
  const settings = { commandModifier: select("commandModifierSelect").value, numberModifier: select("numberModifierSelect").value };
  localStorage.setItem(SHORTCUT_SETTINGS_KEY, JSON.stringify(settings));
  showShortcutHelp();
  try {
    await applyShortcutSettings(settings);
  } catch (error) {
    byId("shortcutStatus").textContent = texts.shortcutsFailed(errorText(error));
  }
}
