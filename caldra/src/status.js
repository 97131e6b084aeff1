// The footer's status line and `setStatus`, its one writer: a text and a kind ("", "ok", "bad").
// `holdTo(words)` keeps a standing message: a later text that only repeats it, as a failure
// naming it does, shows the message alone.
import { element } from './element.js';

export function statusLine() {
  const line = element('span', { class: 'ca-status', role: 'status', 'aria-live': 'polite' });
  let standing = null;
  const setStatus = (text, kind = '') => {
    const said = text ?? '';
    line.textContent = standing && String(said).includes(standing) ? standing : said;
    line.className = kind ? `ca-status ${kind}` : 'ca-status ';
  };
  const holdTo = (words) => { standing = words || null; };
  return { line, setStatus, holdTo };
}
