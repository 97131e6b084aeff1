// The browser engine's worker script: hands each message to the engine package's operations,
// one at a time in the order they came, and posts the answer back.
import { handle } from './worker_ops.js';

let queue = Promise.resolve();
self.onmessage = (event) => {
  queue = queue.then(() => handle(event.data)).then((answer) => self.postMessage(answer));
};
