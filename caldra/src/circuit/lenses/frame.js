// The frame every lens stands in: a container of class ca-shortcuts, a head with the lens's
// label and controls, and a body that shows a working note, the answer or a failure; and the
// stale state of an answer whose program the editor no longer holds.
//
// lensFrame({ cls, id, bodyId, heading, controls, staleKey }) ->
//   { node, body, show(...nodes), note(text), answered() (the answered text or null), busy(),
//     ask({ program, buttons, refuse(), working, question(text), draw(answer), moved(current) }) -> answered,
//     stale(current) -> whether it differs }
import { element } from '../../element.js';
import { translate } from '../../translate.js';

export const failureText = (error) => error?.message ?? String(error);

export function lensFrame({ cls, id, bodyId, heading, controls = [], staleKey }) {
  const body = element('div', { class: 'ca-shortcuts-body', id: bodyId });
  const head = element('div', { class: 'ca-shortcuts-head' },
    element('span', { class: 'ca-k', text: heading }), element('span', { class: 'ca-grow' }), controls);
  const node = element('div', { class: `ca-shortcuts ${cls}`, id }, head, body);
  let answeredText = null;
  let busy = false;

  const show = (...nodes) => body.replaceChildren(...nodes.flat().filter(Boolean));
  const isStaleNote = (n) => Boolean(n?.classList?.contains('ca-stale-note'));

  const note = (text) => show(element('p', { class: 'ca-note', text }));

  const frame = {
    node, body, show, note,
    answered: () => answeredText,
    busy: () => busy,
    // One question at a time, unless refuse() names why not (its text takes the body and nothing
    // is asked): the buttons are off while it is out; the answer is kept with the
    // text it was asked for and drawn, and marked at once when the editor has moved on (moved,
    // stale by default); a failure's message takes the body. Answers whether it was answered.
    async ask({
      program, buttons, refuse = () => null, working = null, question, draw, moved = (current) => frame.stale(current),
    }) {
      if (busy) return false;
      const refusal = refuse();
      if (refusal) {
        note(refusal);
        return false;
      }
      busy = true;
      for (const b of buttons) b.disabled = true;
      const text = program();
      node.classList.remove('stale');
      if (working) note(working);
      let answered = false;
      try {
        const answer = await question(text);
        answeredText = text;
        const drawn = draw(answer);
        if (program() !== text) moved(program());
        answered = true;
        await drawn;
      } catch (error) {
        if (!answered) note(failureText(error));
      } finally {
        busy = false;
        for (const b of buttons) b.disabled = false;
      }
      return answered;
    },
    // Before the first answer nothing is stale; after it the note heads the body while the
    // editor's text differs from the answered one.
    stale(current) {
      if (answeredText === null) return false;
      const differs = current !== answeredText;
      node.classList.toggle('stale', differs);
      const kept = [...body.childNodes].filter((n) => !isStaleNote(n));
      const notes = differs ? [element('p', { class: 'ca-note ca-stale-note', text: translate(staleKey) })] : [];
      body.replaceChildren(...notes, ...kept);
      return differs;
    },
  };
  return frame;
}

export const lensButton = (id, key, titleKey) =>
  element('button', { type: 'button', class: 'ca-btn ca-small', id, text: translate(key), title: translate(titleKey) });

