import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TABLES, LOCALES, LOCALE_NAMES, AREA_ORDER, mergeTables } from '../../src/strings/tables.js';

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test('the frame areas hold their keys, under their prefixes, in both locales', () => {
  const counts = {
    compile_view: 36, course: 63, critique_view: 28, device: 55, dom: 34, estimate_view: 56, examples: 14, flags: 14, frame: 287, hardware: 65,
    novelty: 22, rewrite_view: 17, rules: 14, shortcuts_view: 33, update: 6, verdict_view: 11, visual_edit: 15,
  };
  for (const locale of ['en', 'zh-CN']) {
    for (const [area, count] of Object.entries(counts)) {
      const table = TABLES[locale][area];
      assert.deepEqual(table._meta.area, area);
      assert.equal(table._meta.locale, locale);
      const keys = Object.keys(table).filter((k) => k !== '_meta');
      assert.equal(keys.length, count, `${locale} ${area}`);
      const prefixes = area === 'frame' ? ['frame.', 'method.', 'accuracy.', 'noise.', 'ai.'] : [`${area}.`];
      for (const key of keys) assert.ok(prefixes.some((p) => key.startsWith(p)), key);
    }
  }
  assert.equal(TABLES.en.frame._meta.translation, 'source');
  assert.equal(TABLES['zh-CN'].frame._meta.translation,
    'machine-assisted: to be reviewed by a fluent reader before it is advertised');
});

test('both locales hold the same keys, each with the same placeholders and a text of its own', () => {
  const en = LOCALES.en, zh = LOCALES['zh-CN'];
  assert.deepEqual(Object.keys(zh).sort(), Object.keys(en).sort());
  for (const key of Object.keys(en)) {
    if (key === '_meta') continue;
    assert.equal(typeof zh[key], 'string', key);
    assert.deepEqual(placeholders(zh[key]), placeholders(en[key]), key);
  }
});

test('the locales list English first, each with its name', () => {
  assert.deepEqual(Object.keys(LOCALES), ['en', 'zh-CN']);
  assert.deepEqual(Object.keys(LOCALES).map((c) => LOCALE_NAMES[c]), ['English', '简体中文']);
  assert.equal(AREA_ORDER.length, 29);
});

test('no key occurs in two areas, and a later area would win', () => {
  const seen = new Map();
  for (const [area, table] of Object.entries(TABLES.en)) {
    for (const key of Object.keys(table)) {
      if (key === '_meta') continue;
      assert.ok(!seen.has(key), `${key} in ${seen.get(key)} and ${area}`);
      seen.set(key, area);
    }
  }
  const merged = mergeTables({
    dom: { _meta: { locale: 'x', area: 'dom', translation: 't' }, k: 'early' },
    frame: { _meta: { locale: 'x', area: 'frame', translation: 't' }, k: 'late' },
  });
  assert.equal(merged.k, 'late');
});
