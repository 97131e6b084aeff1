// The footer's status line and `setStatus`, its one writer: a text and a kind ("", "ok", "bad").
import { element } from './element.js';

export function statusLine() {
  const line = element('span', { class: 'ca-status', role: 'status', 'aria-live': 'polite' });
  const setStatus = (text, kind = '') => {
    line.textContent = text ?? '';
    line.className = kind ? `ca-status ${kind}` : 'ca-status ';
  };
  return { line, setStatus };
}
