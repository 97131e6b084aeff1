// Placeholder of the browser engine's worker: this build's page runs on the desktop program,
// so every call answers that the browser engine is not here.
'use strict';

self.onmessage = (event) => {
  const id = event.data && event.data.id;
  self.postMessage({ id, ok: false, error: 'the browser engine is not in this build yet' });
};
