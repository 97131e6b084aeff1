import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normaliseLocale, chooseLocale, localeAtLoad, translateIn, isMachineAssisted, LOCALE_KEY, pluralKeyIn } from '../../src/translate.js';

test('locale tags normalise to a table', () => {
  const cases = [
    ['zh', 'zh-CN'], ['zh-CN', 'zh-CN'], ['zh_CN.UTF-8', 'zh-CN'], ['zh-Hans-CN', 'zh-CN'], ['zh-SG', 'zh-CN'],
    [' ZH-hans ', 'zh-CN'], ['zh_CN@pinyin', 'zh-CN'], ['zh-TW', 'en'], ['zh-HK', 'en'], ['en-GB', 'en'],
    ['fr', 'en'], ['', 'en'], [undefined, 'en'], [null, 'en'],
  ];
  for (const [tag, locale] of cases) assert.equal(normaliseLocale(tag), locale, String(tag));
});

test('the locale choice: stored table, then the first Chinese or English language', () => {
  const cases = [
    [null, ['zh-TW', 'en-GB'], 'en'],
    [null, ['zh-TW', 'zh-Hans-CN'], 'zh-CN'],
    [null, ['zh_CN.UTF-8'], 'zh-CN'],
    [null, ['zh-SG', 'en'], 'zh-CN'],
    [null, ['fr', 'de'], 'en'],
    [null, ['fr', 'zh-cn'], 'zh-CN'],
    [null, ['en-US', 'zh-CN'], 'en'],
    ['fr', ['zh-CN'], 'zh-CN'],
    ['zh-CN', ['en-GB'], 'zh-CN'],
    ['en', ['zh-CN'], 'en'],
    [null, [], 'en'],
  ];
  for (const [stored, languages, locale] of cases) assert.equal(chooseLocale(stored, languages), locale, `${stored} ${languages}`);
});

function fakeDoc(lang) {
  return { getElementById: (id) => (id === 'caldra' ? { dataset: lang ? { lang } : {} } : null) };
}
const storageWith = (value) => ({ getItem: (key) => (key === LOCALE_KEY ? value : null) });

test('the locale at load: data-lang over the stored choice, the single browser language when the list is empty', () => {
  assert.equal(localeAtLoad(undefined, null, null), 'en');
  assert.equal(localeAtLoad(fakeDoc('zh-CN'), storageWith('en'), { languages: ['en'] }), 'zh-CN');
  assert.equal(localeAtLoad(fakeDoc('fr'), storageWith('zh-CN'), { languages: ['en'] }), 'zh-CN');
  assert.equal(localeAtLoad(fakeDoc(), storageWith('fr'), { languages: [], language: 'zh-CN' }), 'zh-CN');
  const broken = { getItem() { throw new Error('denied'); } };
  assert.equal(localeAtLoad(fakeDoc(), broken, { languages: ['zh-Hans'] }), 'zh-CN');
});

test('translate falls back to English, then the key, and fills every placeholder given', () => {
  const locales = { en: { a: 'A {n} and {n}', b: 'B {x}', only: 'English' }, 'zh-CN': { a: '甲 {n}' } };
  assert.equal(translateIn('zh-CN', 'a', { n: 3 }, locales), '甲 3');
  assert.equal(translateIn('zh-CN', 'only', {}, locales), 'English');
  assert.equal(translateIn('en', 'a', { n: 2 }, locales), 'A 2 and 2');
  assert.equal(translateIn('en', 'b', {}, locales), 'B {x}');
  assert.equal(translateIn('en', 'nope.key', { n: 1 }, locales), 'nope.key');
  assert.equal(translateIn('en', 'frame.signs_as', { did: 'did:key:z6', whose: 'mine' }), 'Signs as did:key:z6… (mine)');
});

test('the machine-assisted note belongs to Chinese only', () => {
  assert.equal(isMachineAssisted('zh-CN'), true);
  assert.equal(isMachineAssisted('en'), false);
});

test('counts read in the right plural in both locales', () => {
  const say = (locale, base, n) => translateIn(locale, pluralKeyIn(locale, base, n), { n });
  for (const [locale, base, n, text] of [
    ['en', 'frame.count_qubits', 1, '1 qubit'], ['en', 'frame.count_qubits', 2, '2 qubits'], ['en', 'frame.count_qubits', 0, '0 qubits'],
    ['en', 'frame.count_gates', 1, '1 gate'], ['en', 'frame.count_swaps', 1, '1 swap'], ['en', 'frame.count_rotations', 1, '1 rotation'],
    ['en', 'frame.count_rotations', 1.5, '1.5 rotations'],
    ['zh-CN', 'frame.count_qubits', 1, '1 个量子比特'], ['zh-CN', 'frame.count_qubits', 2, '2 个量子比特'],
    ['zh-CN', 'frame.count_swaps', 1, '1 次交换'],
    // A base whose many form is "_other", and one whose many form is the base itself.
    ['en', 'estimate_view.factories', 1, '1 factory'], ['en', 'estimate_view.factories', 3, '3 factories'],
    ['zh-CN', 'estimate_view.factories', 1, '1 个工厂'],
  ]) assert.equal(say(locale, base, n), text, `${locale} ${base} ${n}`);
  assert.equal(pluralKeyIn('en', 'debugger.branch_count', 1), 'debugger.branch_count_one');
  assert.equal(pluralKeyIn('en', 'debugger.branch_count', 2), 'debugger.branch_count');
  assert.equal(pluralKeyIn('zh-CN', 'debugger.branch_count', 1), 'debugger.branch_count');
  // Every counted word has both forms in both tables.
  for (const locale of ['en', 'zh-CN']) {
    for (const word of ['qubits', 'gates', 'swaps', 'rotations', 'operations', 'columns']) {
      assert.equal(pluralKeyIn(locale, `frame.count_${word}`, 1), locale === 'en' ? `frame.count_${word}_one` : `frame.count_${word}`);
    }
  }
});

test('the kept plural answers agree with the rule at every count, and each table keeps its own', () => {
  // Counts under, at and past the ones kept, asked twice so the second answer is the kept one.
  const table = { en: { 'n.x_one': 'one', 'n.x_other': 'many' }, fr: { 'n.x_one': 'un', 'n.x_other': 'plusieurs' } };
  for (const locale of ['en', 'fr']) {
    const rules = new Intl.PluralRules(locale);
    for (const n of [0, 1, 2, 1.5, -1, 21, 4095, 4096, 1000001, 1e21]) {
      const expected = rules.select(n) === 'one' ? 'n.x_one' : 'n.x_other';
      for (let again = 0; again < 2; ++again) assert.equal(pluralKeyIn(locale, 'n.x', n, table), expected, `${locale} ${n}`);
    }
  }
  // The same locale and base in another table answer from that table.
  assert.equal(pluralKeyIn('en', 'n.x', 3, { en: { 'n.x': 'bare' } }), 'n.x');
  assert.equal(pluralKeyIn('en', 'n.x', 3, table), 'n.x_other');
});

test('counted status lines read singular at one and plural above, in both locales', () => {
  const values = { accepted: 1, who: 'you', stops: '', version: 'v3', provider: 'lab', id: 'j1' };
  const cases = [
    ['en', 'frame.took', 1, { offered: 1 }, 'Took the one change from you, as v3.'],
    ['en', 'frame.took', 2, { offered: 2, accepted: 2 }, 'Took 2 of 2 changes from you, as v3.'],
    ['en', 'hardware.waiting', 1, { asked: 1 }, 'At lab, queued or running, as j1. Closing the app leaves it there.'],
    ['en', 'hardware.waiting', 3, { asked: 3 }, 'At lab, queued or running, as j1. Closing the app leaves it there.'],
    ['zh-CN', 'frame.took', 1, { offered: 1 }, '从 you 采纳了 1 处修改中的 1 处，记为 v3。'],
    ['zh-CN', 'hardware.waiting', 1, { asked: 1 }, '在“lab”，排队或运行中，编号 j1。关闭应用后它仍留在那里。'],
  ];
  for (const [locale, base, n, more, text] of cases) {
    assert.equal(translateIn(locale, pluralKeyIn(locale, base, n), { ...values, ...more }), text, `${locale} ${base} ${n}`);
  }
  // The study's counts name their singular and plural keys apart.
  const pairs = [['study.probe_one', 'study.probes', 'probe'], ['study.answer_one', 'study.answers', 'answer'],
    ['study.prediction_one', 'study.predictions', 'prediction'], ['study.design_one', 'study.designs', 'design']];
  for (const [one, many, word] of pairs) {
    assert.equal(translateIn('en', one, { n: 1 }), `1 ${word}`);
    assert.equal(translateIn('en', many, { n: 2 }), `2 ${word}s`);
    assert.equal(translateIn('zh-CN', one, { n: 1 }), translateIn('zh-CN', many, { n: 1 }), `${one} in Chinese`);
  }
});
