// The equivalence line: an equivalence outcome's display text, class and reason.
import { translate } from '../translate.js';

const HOW = { tableau: 'dom.how_tableau', exact: 'dom.how_exact', rewrites: 'dom.how_rewrites', random: 'dom.how_random' };

export function equivalenceLine(outcome) {
  if (!outcome) return { text: translate('dom.not_checked'), cls: '', why: '' };
  const why = outcome.why ?? '';
  if (outcome.verdict === 'equivalent') {
    const how = HOW[outcome.how] ? translate(HOW[outcome.how]) : String(outcome.how ?? '');
    return { text: translate('dom.same_circuit', { how }), cls: 'ok', why };
  }
  if (outcome.verdict === 'different') return { text: translate('dom.different_circuit'), cls: 'bad', why };
  // Apart by more than rounding: the why names the distance.
  if (outcome.verdict === 'approximately equivalent') return { text: translate('dom.close_circuit'), cls: 'bad', why };
  return { text: translate('dom.not_checked'), cls: '', why };
}
