// The program pane: its head (the lint badge, Open, Save, Copy link), the shows line, the review
// region, the editor host, the generator inputs and the job settings; and the paths by which a
// change that is not the user's typing enters the editor. Stand-in until the pane lands.
//
// programPane({ desktop, engine, setStatus, inputs, jobSettings }) ->
//   { node, editorHost (#ca-editor), lintBadge (#ca-lint), shows (#ca-shows), review (#ca-review),
//     attach(editor), recordOrigin(name, change) -> bool, saveFile(name, text, type),
//     downloadFile(name, text, type), downloadJob(job) }
import { element } from '../element.js';
import { translate } from '../translate.js';

export function programPane({ inputs, jobSettings } = {}) {
  const lintBadge = element('span', { class: 'ca-badge', id: 'ca-lint', text: '…' });
  const heading = element('h2', { id: 'ca-program-h', text: translate('frame.program') });
  const head = element('div', { class: 'ca-head' }, heading, lintBadge);
  const shows = element('p', { class: 'ca-shows', id: 'ca-shows' });
  const review = element('div', { class: 'ca-review', id: 'ca-review', hidden: true, role: 'region' });
  const editorHost = element('div', { class: 'ca-editor', id: 'ca-editor' });
  const node = element('section', { class: 'ca-pane ca-program', 'aria-labelledby': 'ca-program-h' },
    head, shows, review, editorHost, inputs?.node, jobSettings?.node);
  return {
    node, editorHost, lintBadge, shows, review,
    attach: () => {},
    recordOrigin: (_name, change) => { change(); return true; },
    saveFile: async () => null,
    downloadFile: () => {},
    downloadJob: async () => {},
  };
}
