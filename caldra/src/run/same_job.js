// Whether an answer is the job that was sent. A receipt vouches for the request it signs: an
// answer from the service or a provider whose signed request is not the one this page sent is
// another job's result, however well it is signed.
//
// differingMembers(sent, signed) -> the names of the members that differ, in the order sent and
//   then the answer's own extra ones; [] when the two are the same request
// isOtherJob({ job, sent }) -> whether the run was answered with another job
// membersText(names, { tr, locale }) -> the names in the page's words ("program, shots")
// Two requests are compared as the receipt's canonical form reads them: the order of members
// does not count, and a member whose value is undefined is absent (it is never sent).
import { translate, currentLocale } from '../translate.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const present = (object) => Object.keys(object).filter((name) => object[name] !== undefined);

function sameValue(a, b) {
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((item, i) => sameValue(item, b[i]));
  }
  if (isObject(a) || isObject(b)) {
    if (!isObject(a) || !isObject(b)) return false;
    const names = present(a);
    return names.length === present(b).length && names.every((name) => b[name] !== undefined && sameValue(a[name], b[name]));
  }
  return a === b;
}

export function differingMembers(sent, signed) {
  const mine = isObject(sent) ? sent : {};
  const theirs = isObject(signed) ? signed : {};
  const names = [...present(mine), ...present(theirs).filter((name) => mine[name] === undefined)];
  return names.filter((name) => !sameValue(mine[name], theirs[name]));
}

// Whether a run ({ job, sent }, as the run record or a history record holds it) was answered
// with another job: false when nothing was sent from here to compare with.
export const isOtherJob = (run) => Boolean(run?.sent) && differingMembers(run.sent, run.job?.request).length > 0;

// The members the job settings name by their field's label; any other by its own name.
const LABELS = {
  qasm: 'frame.program', shots: 'frame.shots', seed: 'frame.seed', method: 'frame.method', observables: 'frame.observables',
  amplitudes: 'frame.amplitudes', noise: 'frame.noise', mitigate: 'frame.mitigate', target: 'device.target_label',
  verdict: 'frame.verdict', history: 'frame.written_by', provider: 'hardware.provider_label',
};

// Inside a sentence a field's label is written in lower case ("program, shots").
export function membersText(names, { tr = translate, locale = currentLocale } = {}) {
  return names.map((name) => (Object.hasOwn(LABELS, name) ? tr(LABELS[name]).toLocaleLowerCase(locale) : String(name)))
    .join(String(locale).startsWith('zh') ? '、' : ', ');
}
