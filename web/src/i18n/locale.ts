// Language choice, message lookup and the translation pass over the markup.
import { localeTables, type LocaleTable } from "./messages";

export const LOCALE_KEY = "tovanRil.locale";
export const LOCALE_CHANGED_EVENT = "tovanril:locale-changed";

let currentLocale = "ko";

function table(name: string): LocaleTable | undefined {
  return localeTables.find((entry) => entry.name === name);
}

function basePart(text: string): string {
  return text.split("-")[0].toLowerCase();
}

/** The table a language tag selects, or "" when none fits. */
export function normalizeLocale(tag: unknown): string {
  const text = String(tag ?? "").replaceAll("_", "-").toLowerCase();
  if (text === "zh-hant" || /^zh-(tw|hk|mo)/.test(text)) return table("zh-Hant") ? "zh-Hant" : "zh-Hans";
  if (text === "zh-hans" || text === "zh" || /^zh-(cn|sg)/.test(text)) return "zh-Hans";
  const exact = localeTables.find((entry) => entry.name.toLowerCase() === text);
  if (exact) return exact.name;
  const base = basePart(text);
  return localeTables.find((entry) => basePart(entry.name) === base)?.name ?? "";
}

/** Chooses the language at load: the stored choice, then the browser's languages, then Korean. */
export function loadLocale(): string {
  try {
    const stored = localStorage.getItem(LOCALE_KEY);
    if (stored) {
      currentLocale = normalizeLocale(stored) || "ko";
      return currentLocale;
    }
  } catch {
    // storage unavailable: fall through to the browser's languages
  }
  const languages = navigator.languages?.length ? navigator.languages : [navigator.language];
  for (const language of languages) {
    const name = normalizeLocale(language);
    if (name) return (currentLocale = name);
  }
  return (currentLocale = "ko");
}

export function translate(key: string, fallback?: string): string {
  for (const name of [currentLocale, "en", "ko"]) {
    const messages = table(name)?.messages;
    if (messages && Object.hasOwn(messages, key)) return messages[key];
  }
  return fallback ?? key;
}

function translateAttribute(root: ParentNode, dataName: string, attribute: string): void {
  for (const element of root.querySelectorAll<HTMLElement>(`[data-${dataName}]`)) {
    const key = element.getAttribute(`data-${dataName}`) ?? "";
    element.setAttribute(attribute, key ? translate(key) : "");
  }
}

export function applyTranslations(root: ParentNode = document): void {
  document.documentElement.lang = currentLocale;
  document.documentElement.dir = table(currentLocale)?.dir ?? "ltr";
  for (const element of root.querySelectorAll<HTMLElement>("[data-i18n]")) {
    const key = element.dataset.i18n ?? "";
    element.textContent = key ? translate(key) : "";
  }
  translateAttribute(root, "i18n-placeholder", "placeholder");
  translateAttribute(root, "i18n-title", "title");
  translateAttribute(root, "i18n-aria-label", "aria-label");
  for (const select of root.querySelectorAll<HTMLSelectElement>("select[data-locale-select]")) {
    select.replaceChildren(
      ...localeTables.map((entry) => new Option(entry.nativeName, entry.name, false, entry.name === currentLocale)),
    );
    select.value = currentLocale;
  }
}

function takeLocale(tag: string): string {
  currentLocale = normalizeLocale(tag) || "ko";
  applyTranslations(document);
  window.dispatchEvent(new CustomEvent(LOCALE_CHANGED_EVENT, { detail: { locale: currentLocale } }));
  return currentLocale;
}

export function setLocale(tag: string): string {
  try {
    localStorage.setItem(LOCALE_KEY, normalizeLocale(tag) || "ko");
  } catch {
    // the choice lives until the page is loaded again
  }
  return takeLocale(tag);
}

/** Every window shares the stored choice: one made in another window is taken here too. */
export function followLocaleChoice(): void {
  window.addEventListener("storage", (event) => {
    if (event.key === LOCALE_KEY && event.newValue) takeLocale(event.newValue);
  });
}

// Building a date format is costly next to using one: a list formats a date per row.
const dateFormats = new Map<string, Intl.DateTimeFormat>();

export function formatDate(value: string | number | Date, options: Intl.DateTimeFormatOptions): string {
  const key = `${currentLocale} ${JSON.stringify(options)}`;
  let format = dateFormats.get(key);
  if (!format) dateFormats.set(key, (format = new Intl.DateTimeFormat(currentLocale, options)));
  return format.format(new Date(value));
}
