// Rewrites: every rewrite of the program that keeps its meaning, each checked by the engine,
// offered one at a time and marked on the drawing while hovered. Once opened it follows every
// edit by itself.
//
// rewriteView(engine, program, onMark(ops), offer(text, note)) -> { node, look(), stale(current) }
// sortOptions(options) -> the options in rule order, the engine's order kept among equals
import { element } from '../../element.js';
import { translate, pluralKey } from '../../translate.js';
import { lensFrame, lensButton } from './frame.js';
import { capitalised } from './format.js';
import { drawChunked } from '../../views/chunked.js';

export const RULE_ORDER = ['cancel', 'merge', 'through', 'conjugate', 'drop', 'move'];

// A rule the page does not know sorts first, where it will be seen.
export function sortOptions(options) {
  const rank = (option) => RULE_ORDER.indexOf(option?.rule);
  return [...(options ?? [])].sort((a, b) => rank(a) - rank(b));
}

export const ruleLabel = (rule) => (RULE_ORDER.includes(rule) ? translate(`rewrite_view.rule_${rule}`) : String(rule ?? ''));

export function linesText(lines) {
  const distinct = [...new Set(lines ?? [])];
  return translate(pluralKey('rewrite_view.lines', distinct.length), { lines: distinct.join(', ') });
}

export function rewriteView(engine, program, onMark = () => {}, offer = () => {}) {
  const button = lensButton('ca-rewrites', 'rewrite_view.rewrites', 'rewrite_view.rewrites_title');
  const frame = lensFrame({
    cls: 'ca-rewrites', id: 'ca-rewrites-panel', bodyId: 'ca-rewrites-body',
    heading: translate('rewrite_view.heading'), controls: [button],
  });

  const item = (option) => {
    const take = element('button', {
      type: 'button', class: 'ca-btn ca-small ca-rewrite-take', text: translate('rewrite_view.take'),
      onclick: () => offer(option.result, translate('rewrite_view.offer_note', { why: option.why ?? '' })),
    });
    const li = element('li', { 'data-id': option.id, 'data-rule': option.rule, tabindex: 0 },
      element('span', { class: 'ca-chip', text: ruleLabel(option.rule) }),
      element('span', { class: 'ca-rewrite-why', text: option.why ?? '' }),
      element('span', { class: 'ca-note', text: linesText(option.lines) }),
      take);
    const enter = () => onMark(option.gates ?? []);
    const leave = () => onMark([]);
    li.addEventListener('mouseenter', enter);
    li.addEventListener('focusin', enter);
    li.addEventListener('mouseleave', leave);
    li.addEventListener('focusout', leave);
    return li;
  };

  const draw = (answer) => {
    if (answer?.unread) return frame.note(translate('rewrite_view.unread', { error: answer.unread }));
    const options = sortOptions(answer?.options);
    const note = answer?.note ? element('p', { class: 'ca-why', text: `${capitalised(answer.note)}.` }) : null;
    const list = options.length ? element('ol', { id: 'ca-rewrite-list', class: 'ca-rewrite-list' }) : null;
    const none = !options.length && !note ? element('p', { id: 'ca-rewrite-none', class: 'ca-note', text: translate('rewrite_view.none') }) : null;
    const explained = options.length ? element('p', { class: 'ca-note', text: translate('rewrite_view.note') }) : null;
    frame.show(note, list, none, explained);
    return list ? drawChunked(list, options, item) : null;
  };

  // An edit made while the engine was checking is looked at once this look is over; a failure
  // waits for the next edit, so a failing engine is not asked in a loop.
  const look = async () => {
    const answered = await frame.ask({
      program, buttons: [button], working: frame.answered() === null ? translate('rewrite_view.checking') : null,
      question: (text) => engine.rewrite('options', { qasm: text }),
      draw: (answer) => { onMark([]); return draw(answer); },
      moved: () => {},
    });
    if (answered) await stale(program());
  };

  const stale = (current) => {
    if (frame.answered() === null || current === frame.answered()) return;
    frame.node.classList.add('stale');
    return look();
  };
  button.addEventListener('click', look);

  return { node: frame.node, look, stale };
}
