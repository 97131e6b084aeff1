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
// One rule set a locale, and the category of each small whole count and the key each category
// picks kept once made: a counted sentence is redrawn on every step of a wait, and the rule's
// select alone cost more than the rest of the sentence.
const pluralRules = new Map();
const SMALL_COUNTS = 4096;
const pluralKeys = new WeakMap();

function pluralCategory(locale, n) {
  let entry = pluralRules.get(locale);
  if (!entry) {
    entry = { rules: null, small: [] };
    try {
      entry.rules = new Intl.PluralRules(locale);
    } catch {
      // A locale the platform does not know counts every number as "other".
    }
    pluralRules.set(locale, entry);
  }
  if (!entry.rules) return 'other';
  const small = Number.isInteger(n) && n >= 0 && n < SMALL_COUNTS;
  if (small && entry.small[n]) return entry.small[n];
  const category = entry.rules.select(n);
  if (small) entry.small[n] = category;
  return category;
}

export function pluralKeyIn(locale, base, n, locales = LOCALES) {
  const category = pluralCategory(locale, Number(n));
  let byLocale = pluralKeys.get(locales);
  if (!byLocale) pluralKeys.set(locales, (byLocale = new Map()));
  let byBase = byLocale.get(locale);
  if (!byBase) byLocale.set(locale, (byBase = new Map()));
  let byCategory = byBase.get(base);
  if (!byCategory) byBase.set(base, (byCategory = new Map()));
  const seen = byCategory.get(category);
  if (seen !== undefined) return seen;
  const has = (key) => Object.hasOwn(locales[locale] ?? {}, key) || Object.hasOwn(locales.en ?? {}, key);
  let found = base;
  for (const key of [`${base}_${category}`, `${base}_other`]) {
    if (has(key)) {
      found = key;
      break;
    }
  }
  byCategory.set(category, found);
  return found;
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
