// The one queue of the Versions panel's history operations: each step starts when the one
// before it has ended, whether that one answered or failed, so that a recording, a review's
// outcome and an attestation never interleave.
//
// historyQueue() -> { run(step) -> Promise of step's answer, idle() -> Promise }
export function historyQueue() {
  let tail = Promise.resolve();
  return {
    run(step) {
      const done = tail.then(() => step());
      tail = done.catch(() => {});
      return done;
    },
    idle: () => tail,
  };
}
