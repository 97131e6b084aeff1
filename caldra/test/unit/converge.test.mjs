import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';

installFakeDom();
const { organicSwitch, ORGANIC_KEY } = await import('../../src/converge/switch.js');
const { convergenceView, convergenceLine } = await import('../../src/converge/view.js');

test('the own-way switch is off when absent, kept as "1" or "0", and tells its listeners', () => {
  const storage = memoryStorage();
  const s = organicSwitch({ storage });
  assert.equal(s.on(), false);
  const heard = [];
  s.onChange((on) => heard.push(on));
  s.set(true);
  assert.equal(storage.getItem(ORGANIC_KEY), '1');
  assert.equal(organicSwitch({ storage }).on(), true);
  s.set(false);
  assert.equal(storage.getItem(ORGANIC_KEY), '0');
  assert.deepEqual(heard, [true, false]);
});

const converging = {
  converging: true, why: '62% of the program\'s gates are a model\'s',
  series: [{ distance: 0.5 }, { distance: 0.125 }], organic: { versions: 1, distance: 0.3 }, assisted: { distance: 0.2 },
};

test('the convergence line', () => {
  assert.equal(convergenceLine(null, false), '');
  assert.equal(convergenceLine(converging, false),
    'Converging: 62% of the program’s gates are a model’s. Your latest version is 0.13 from the model’s proposals in how it is built.'
    + ' On your own: 1 version, 0.30 from them; the rest 0.20. Try a while on your own: the assistant then only asks.');
  assert.equal(convergenceLine({ converging: false, why: 'holding its own: not moving toward the model\'s proposals', series: [],
    organic: { versions: 2, distance: 0.5 }, assisted: { distance: null } }, false),
  'Holding its own: not moving toward the model’s proposals. On your own: 2 versions, 0.50 from them.');
  assert.doesNotMatch(convergenceLine(converging, true), /Try a while/);
});

test('the engine\'s four reasons are said in the page\'s words; any other stays the engine\'s', async () => {
  const { whyWords } = await import('../../src/converge/view.js');
  const { translateIn } = await import('../../src/translate.js');
  const cases = [
    ['62% of the program\'s gates are a model\'s', '62% of the program’s gates are a model’s', '程序中 62% 的门出自模型'],
    ['the last 3 versions came 0.12 closer to the model\'s proposals each', 'the last 3 versions came 0.12 closer to the model’s proposals each', '最近 3 个版本每个都向模型的提议靠近了 0.12'],
    ['no version of yours follows a model\'s proposal yet', 'no version of yours follows a model’s proposal yet', '你还没有哪个版本是在模型的提议之后做的'],
    ['holding its own: not moving toward the model\'s proposals', 'holding its own: not moving toward the model’s proposals', '保持自己的路线：没有向模型的提议靠拢'],
  ];
  for (const [why, en, zh] of cases) {
    assert.equal(whyWords(why), en);
    assert.equal(whyWords(why, (k, v) => translateIn('zh-CN', k, v)), zh);
  }
  assert.equal(whyWords('something the engine says first today'), null);
});

test('the view asks the engine, tints only while the switch is off, and its button turns the switch', async () => {
  const asked = [];
  const engine = { converge: async (name, args) => { asked.push([name, args]); return converging; } };
  const organic = organicSwitch({ storage: memoryStorage() });
  const view = convergenceView({ engine, history: () => ({ versions: [] }), inputs: () => ({ n: 3 }), organic });
  assert.equal(view.node.querySelector('#ca-organic').textContent, 'Explore on my own for a while');
  assert.equal(view.node.querySelector('#ca-organic-chip').hidden, true);
  await view.show();
  assert.deepEqual(asked[0], ['history', { history: { versions: [] }, inputs: { n: 3 } }]);
  assert.equal(view.node.classList.contains('converging'), true);
  assert.match(view.node.querySelector('#ca-converge').textContent, /Try a while on your own/);
  await view.node.querySelector('#ca-organic').listeners.click[0]();
  assert.equal(organic.on(), true);
  assert.equal(view.node.querySelector('#ca-organic').getAttribute('aria-pressed'), 'true');
  assert.equal(view.node.querySelector('#ca-organic').textContent, 'End: let the assistant propose again');
  assert.equal(view.node.querySelector('#ca-organic-chip').hidden, false);
  assert.equal(view.node.classList.contains('converging'), false);
  assert.doesNotMatch(view.node.querySelector('#ca-converge').textContent, /Try a while/);
  const failing = convergenceView({ engine: { converge: async () => { throw new Error('no'); } }, history: () => ({}), organic });
  await failing.show();
  assert.equal(failing.node.querySelector('#ca-converge').textContent, '');
});
