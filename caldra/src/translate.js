// The page's string lookup: the locale chosen once at load (root's data-lang, then the stored
// choice, then the browser's languages), `translate` with fallbacks and "{name}" placeholders,
// the plural rule that picks a counted key (`pluralKey`, `counted`), the language switch and the
// machine-assisted test.
import { LOCALES } from './strings/tables.js';

export const LOCALE_KEY = 'vop.caldra.locale';

export function normaliseLocale(tag) {
  let text = String(tag ?? '').trim();
  text = text.split(/[.@]/)[0].replace(/_/g, '-').toLowerCase();
  if (text === 'zh' || text.startsWith('zh-cn') || text.startsWith('zh-sg') || text.startsWith('zh-hans')) return 'zh-CN';
  return 'en';
}

export function chooseLocale(stored, languages, locales = LOCALES) {
  if (stored && Object.hasOwn(locales, stored)) return stored;
  for (const language of languages ?? []) {
    const lower = String(language ?? '').toLowerCase();
    if (lower.startsWith('zh')) {
      const locale = normaliseLocale(lower);
      if (locale !== 'en') return locale;
    } else if (lower.startsWith('en')) {
      return 'en';
    }
  }
  return 'en';
}

function readStored(storage) {
  try {
    return storage?.getItem(LOCALE_KEY) ?? null;
  } catch {
    return null;
  }
}

// The locale for a page: `doc` and `nav` are the document and navigator (absent outside a page).
export function localeAtLoad(doc, storage, nav, locales = LOCALES) {
  if (!doc) return 'en';
  const asked = doc.getElementById?.('caldra')?.dataset?.lang;
  if (asked && Object.hasOwn(locales, asked)) return asked;
  const languages = nav?.languages?.length ? nav.languages : nav?.language ? [nav.language] : [];
  return chooseLocale(readStored(storage), languages, locales);
}

function pageStorage() {
  try {
    return globalThis.localStorage;
  } catch {
    return null;
  }
}

export const currentLocale = localeAtLoad(globalThis.document, pageStorage(), globalThis.navigator);
if (globalThis.document?.documentElement) globalThis.document.documentElement.lang = currentLocale;

// The text of `key` in `locale` (else English, else the key) with each given value put in.
export function translateIn(locale, key, values, locales = LOCALES) {
  let text = locales[locale]?.[key] ?? locales.en?.[key] ?? key;
  if (key === '_meta') text = key;
  for (const [name, value] of Object.entries(values ?? {})) text = text.split(`{${name}}`).join(String(value));
  return text;
}

export function translate(key, values) {
  return translateIn(currentLocale, key, values);
}

// The key that says a count n in `locale`: "<base>_one" where the locale's plural rule calls n
// one (English: exactly 1; Chinese: never) and the table has it, else "<base>_other" where it
// has that, else `base` itself.
// One rule set a locale: making one costs more than the rest of a counted sentence.
const pluralRules = new Map();

export function pluralKeyIn(locale, base, n, locales = LOCALES) {
  let category = 'other';
  try {
    if (!pluralRules.has(locale)) pluralRules.set(locale, new Intl.PluralRules(locale));
    category = pluralRules.get(locale).select(Number(n));
  } catch {
    // A locale the platform does not know counts every number as "other".
  }
  const has = (key) => Object.hasOwn(locales[locale] ?? {}, key) || Object.hasOwn(locales.en ?? {}, key);
  for (const key of [`${base}_${category}`, `${base}_other`]) if (has(key)) return key;
  return base;
}

export function pluralKey(base, n) {
  return pluralKeyIn(currentLocale, base, n);
}

// A counted phrase such as "1 qubit" or "2 qubits": the plural key's text with {n} the count (or
// the values' own n, such as the count written with separators).
export function counted(base, n, values) {
  return translate(pluralKey(base, n), { n, ...values });
}

export function isMachineAssisted(locale, locales = LOCALES) {
  return locale !== 'en' && String(locales[locale]?._meta?.translation ?? '').startsWith('machine-assisted');
}

export function machineAssisted() {
  return isMachineAssisted(currentLocale);
}

export function setLocale(code) {
  if (!Object.hasOwn(LOCALES, code)) return;
  try {
    pageStorage()?.setItem(LOCALE_KEY, code);
  } catch {
    // A full or missing storage only means the choice is not kept.
  }
  globalThis.location?.reload();
}
