// Long lists drawn a chunk at a time: the first items at once, the rest on later turns of the
// event loop, so no single frame waits for a list of thousands. A list drawn again drops what
// its earlier drawing had still to add.
//
// drawChunked(list, items, make, { first, chunk }) -> a promise, resolved when every item is in

const drawing = new WeakMap();

export function drawChunked(list, items, make, { first = 40, chunk = 120 } = {}) {
  const mine = {};
  drawing.set(list, mine);
  list.replaceChildren(...items.slice(0, first).map(make));
  if (items.length <= first) return Promise.resolve();
  return new Promise((done) => {
    let at = first;
    const step = () => {
      if (drawing.get(list) !== mine) return done();
      list.append(...items.slice(at, at + chunk).map(make));
      at += chunk;
      if (at < items.length) setTimeout(step, 0);
      else done();
    };
    setTimeout(step, 0);
  });
}

