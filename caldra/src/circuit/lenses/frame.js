// The frame every lens stands in: a container of class ca-shortcuts, a head with the lens's
// label and controls, and a body that shows a working note, the answer or a failure; and the
// stale state of an answer whose program the editor no longer holds.
//
// lensFrame({ cls, id, bodyId, heading, controls, staleKey }) ->
//   { node, body, show(...nodes), note(text), answered() (the answered text or null),
//     answer(text) (remembers it), stale(current) -> whether it differs }
import { element } from '../../element.js';
import { translate } from '../../translate.js';

export function lensFrame({ cls, id, bodyId, heading, controls = [], staleKey }) {
  const body = element('div', { class: 'ca-shortcuts-body', id: bodyId });
  const head = element('div', { class: 'ca-shortcuts-head' },
    element('span', { class: 'ca-k', text: heading }), element('span', { class: 'ca-grow' }), controls);
  const node = element('div', { class: `ca-shortcuts ${cls}`, id }, head, body);
  let answeredText = null;

  const show = (...nodes) => body.replaceChildren(...nodes.flat().filter(Boolean));
  const isStaleNote = (n) => Boolean(n?.classList?.contains('ca-stale-note'));

  return {
    node, body, show,
    note: (text) => show(element('p', { class: 'ca-note', text })),
    answered: () => answeredText,
    answer: (text) => { answeredText = text; },
    // Before the first answer nothing is stale; after it the note heads the body while the
    // editor's text differs from the answered one.
    stale(current) {
      if (answeredText === null) return false;
      const differs = current !== answeredText;
      node.classList.toggle('stale', differs);
      const kept = [...body.childNodes].filter((n) => !isStaleNote(n));
      const note = differs ? [element('p', { class: 'ca-note ca-stale-note', text: translate(staleKey) })] : [];
      body.replaceChildren(...note, ...kept);
      return differs;
    },
  };
}

export const lensButton = (id, key, titleKey) =>
  element('button', { type: 'button', class: 'ca-btn ca-small', id, text: translate(key), title: translate(titleKey) });

export const failureText = (error) => error?.message ?? String(error);
