// The program pane's pure parts: the format a file name says, the base64 of a file's bytes,
// the sentence for a converted file, the name a job downloads under and the program's link.
import { translate } from '../translate.js';

// "qir", "jeff" or "text", from the name's ending in any letter case.
export function formatOf(name) {
  const lower = String(name ?? '').toLowerCase();
  if (lower.endsWith('.ll') || lower.endsWith('.qir')) return 'qir';
  if (lower.endsWith('.jeff')) return 'jeff';
  return 'text';
}

export const FORMAT_NAMES = { qir: 'QIR', jeff: 'jeff' };

// Standard base64 of the bytes as one text. The binary string is built in chunks of 32768
// bytes, so that no call takes too many arguments, and encoded once (encoding chunk by chunk
// would put padding in the middle: 32768 is not a multiple of 3).
export const BASE64_CHUNK = 32768;
export function base64Bytes(bytes, onChunk) {
  const parts = [];
  for (let at = 0; at < bytes.length; at += BASE64_CHUNK) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + BASE64_CHUNK)));
    onChunk?.();
  }
  return btoa(parts.join(''));
}

export function conversionRequest(format, { text, bytes }) {
  return format === 'jeff'
    ? { from: 'jeff', to: 'qasm', program_base64: base64Bytes(bytes) }
    : { from: 'qir', to: 'qasm', program: text };
}

// "Opened {name}, read from {format} as OpenQASM 3 (written back and checked: {check}). Notes: {notes}."
export function openedFromText(name, format, answer) {
  const version = typeof answer?.read?.version === 'string' ? answer.read.version.trim() : '';
  const word = FORMAT_NAMES[format];
  const notes = Array.isArray(answer?.notes) && answer.notes.length
    ? answer.notes.map((n) => `${n?.message ?? ''} [${n?.code ?? ''}]`).join('; ')
    : translate('frame.no_notes');
  const check = answer?.check?.verdict?.verdict;
  return translate('frame.opened_from', {
    name, format: version ? `${word} ${version}` : word, check: check ?? 'unchecked', notes,
  });
}

export function jobFileName(job) {
  const id = job?.id;
  const digest = job?.result?.receipt?.digest;
  const tag = id !== undefined && id !== null && id !== '' ? String(id) : String(digest || 'here').slice(0, 12);
  return `vop-quantum-job-${tag}.json`;
}

// The page's address without its query, its fragment carrying the program.
export function programLink(href, text) {
  const url = new URL(href);
  url.search = '';
  url.hash = `qasm=${encodeURIComponent(text)}`;
  return url.href;
}
