// The word segmenter built on first use answers as the platform's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LazySegmenter, lazySegmenter } from '../../src/editor/lazy_segmenter.js';

test('the lazy segmenter splits words as Intl.Segmenter does, and stands in for it only where the platform has one', () => {
  assert.equal(lazySegmenter, typeof Intl.Segmenter === 'function' ? LazySegmenter : undefined);
  const options = { granularity: 'word' };
  const lazy = new LazySegmenter(undefined, options);
  const real = new Intl.Segmenter(undefined, options);
  for (const text of ['hello world', '量子电路的门', 'cx q[0], q[1];', '']) {
    assert.deepEqual([...lazy.segment(text)].map((s) => [s.segment, s.index]), [...real.segment(text)].map((s) => [s.segment, s.index]), text);
  }
  assert.equal(lazy.resolvedOptions().granularity, 'word');
  assert.deepEqual(LazySegmenter.supportedLocalesOf(['en']), Intl.Segmenter.supportedLocalesOf(['en']));
});
