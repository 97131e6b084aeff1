import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { UpdateClient, offerText, updateBanner } = await import('../../src/update.js');

const settle = () => new Promise((r) => setImmediate(r));
const AVAILABLE = { state: 'available', version: '0.2.0', current: '0.1.3' };
const OFFER = 'Caldra 0.2.0 is available (this is 0.1.3). It installs only if its signature verifies with the key this app carries.';
const NONE_WAITING = 'no update is waiting: check for one first';

// A bridge whose answers are given per command: a value is sent as JSON, a function is called.
function bridge(answers) {
  const calls = [];
  const call = async (name, args) => {
    calls.push([name, args]);
    const answer = answers[name];
    return typeof answer === 'function' ? answer() : JSON.stringify(answer);
  };
  return { call, calls };
}

test('UpdateClient: an available update is kept, any other answer forgets it, a failed call is { error }', async () => {
  let check = AVAILABLE;
  const { call, calls } = bridge({ update_check: () => (typeof check === 'function' ? check() : JSON.stringify(check)), update_install: {} });
  const client = new UpdateClient(call);
  assert.deepEqual(await client.check(), AVAILABLE);
  assert.deepEqual(client.waiting, AVAILABLE);
  assert.deepEqual(calls, [['update_check', {}]]);
  check = { state: 'off', reason: 'this build carries no update key' };
  assert.deepEqual(await client.check(), check);
  assert.equal(client.waiting, null);
  check = AVAILABLE;
  await client.check();
  check = () => { throw new Error('the bridge is gone'); };
  assert.deepEqual(await client.check(), { error: 'the bridge is gone' });
  assert.equal(client.waiting, null);
  check = () => 'not json';
  assert.ok((await client.check()).error);
  check = () => 'null';
  assert.deepEqual(await client.check(), { error: 'update_check gave no JSON object' });
});

test('UpdateClient.install: nothing waiting fails at once; the answer\'s error fails; else its answer', async () => {
  const { call, calls } = bridge({ update_check: AVAILABLE, update_install: { error: NONE_WAITING } });
  const client = new UpdateClient(call);
  await assert.rejects(client.install(), { message: 'No update is waiting.' });
  assert.deepEqual(calls, []);
  await client.check();
  await assert.rejects(client.install(), { message: NONE_WAITING });
  assert.deepEqual(calls.at(-1), ['update_install', {}]);
  const fine = new UpdateClient(bridge({ update_check: AVAILABLE, update_install: { installing: true } }).call);
  await fine.check();
  assert.deepEqual(await fine.install(), { installing: true });
});

test('offerText: only an available update is offered', () => {
  assert.equal(offerText(AVAILABLE), OFFER);
  for (const answer of [{ state: 'off' }, { state: 'current', version: '0.1.3' }, { error: 'x' }, null, undefined]) {
    assert.equal(offerText(answer), '', JSON.stringify(answer));
  }
});

test('the banner: hidden at start and on every answer but an offer', async () => {
  for (const answer of [{ state: 'off', reason: 'no key' }, { error: 'failed' }, { state: 'current' }]) {
    const statuses = [];
    const banner = updateBanner(new UpdateClient(bridge({ update_check: answer }).call), (...s) => statuses.push(s));
    const { node } = banner;
    assert.deepEqual(['id', 'class', 'role', 'aria-label'].map((a) => node.getAttribute(a)), ['ca-update', 'ca-update', 'region', 'Update']);
    assert.equal(node.hidden, true);
    await banner.check();
    assert.equal(node.hidden, true, JSON.stringify(answer));
    assert.deepEqual(statuses, []);
  }
});

test('the banner offers, Not now hides it, Install disables both and reports a failure once', async () => {
  const statuses = [];
  let finish;
  const answers = { update_check: AVAILABLE, update_install: () => new Promise((r) => { finish = r; }) };
  const { call, calls } = bridge(answers);
  const banner = updateBanner(new UpdateClient(call), (...s) => statuses.push(s));
  const [text, install, later] = banner.node.children;
  assert.deepEqual([text.id, text.className], ['ca-update-text', 'ca-update-text']);
  assert.deepEqual([install.id, install.className, install.textContent], ['ca-update-install', 'ca-btn ca-primary ca-small', 'Install and restart']);
  assert.deepEqual([later.id, later.className, later.textContent], ['ca-update-later', 'ca-btn ca-small', 'Not now']);
  await banner.check();
  assert.deepEqual([banner.node.hidden, text.textContent, install.disabled, later.disabled], [false, OFFER, false, false]);
  later.dispatch('click');
  assert.equal(banner.node.hidden, true);
  await banner.check();
  assert.equal(banner.node.hidden, false);

  install.dispatch('click');
  assert.deepEqual([install.disabled, later.disabled, text.textContent], [true, true, 'Downloading the update and checking its signature…']);
  install.dispatch('click');
  await settle();
  assert.equal(calls.filter(([name]) => name === 'update_install').length, 1);
  finish(JSON.stringify({ error: NONE_WAITING }));
  await settle();
  assert.equal(banner.node.hidden, true);
  assert.deepEqual(statuses, [[NONE_WAITING, 'bad']]);
});

test('a successful install leaves the banner as it is for the desktop to carry on', async () => {
  const statuses = [];
  const banner = updateBanner(new UpdateClient(bridge({ update_check: AVAILABLE, update_install: { installing: true } }).call), (...s) => statuses.push(s));
  await banner.check();
  banner.node.children[1].dispatch('click');
  await settle();
  assert.equal(banner.node.hidden, false);
  assert.deepEqual(statuses, []);
});
