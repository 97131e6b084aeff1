// "Predict first": the form asked before a run and the block that compares the prediction with
// the run's counts. Stand-in until the prediction views land.
//
// predictionForm({ width, onRun }) -> the form (onRun gets the prediction or null)
// predictionResult(prediction, result) -> the block that opens the result view
import { element } from '../element.js';

export function predictionForm({ onRun }) {
  const form = element('form', { class: 'ca-predict', id: 'ca-predict' });
  queueMicrotask(() => onRun?.(null));
  return form;
}

export function predictionResult() {
  return element('div', { class: 'ca-block ca-predicted', id: 'ca-predicted' });
}
