// The footer's status line and `setStatus`, its one writer: a text (or a sentence's children)
// and a kind ("", "ok", "bad").
// `holdTo(words)` keeps a standing message: a later text that only repeats it, as a failure
// naming it does, shows the message alone.
import { element, replaceContent } from './element.js';

export function statusLine() {
  const line = element('span', { class: 'ca-status', role: 'status', 'aria-live': 'polite' });
  let standing = null;
  // `text` is a text, or the children of a sentence that holds the engine's words apart.
  const setStatus = (text, kind = '') => {
    const said = text ?? '';
    const plain = Array.isArray(said) ? said.map((p) => (typeof p === 'string' ? p : p?.textContent ?? '')).join('') : String(said);
    if (standing && plain.includes(standing)) line.textContent = standing;
    else if (Array.isArray(said)) replaceContent(line, said);
    else line.textContent = said;
    line.className = kind ? `ca-status ${kind}` : 'ca-status ';
  };
  const holdTo = (words) => { standing = words || null; };
  return { line, setStatus, holdTo };
}
