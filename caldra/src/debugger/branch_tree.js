// The tree of branches at the program's measurements in the middle, drawn from the engine's
// "branches" answer, with a button per branch that chooses the path to step along.
//
// leafFinal(leaf) -> "final: 00 0.5000, 11 0.5000" (and " and n more" when some were left out).
// startsWith(path, prefix) -> whether the chosen path begins with the prefix.
// branchView(cached, chosen, choose) -> the count line and the tree (or the one path), or the
//   cached error as a note; cached = { answer } or { error }; choose(outcomes) follows a press.
import { element } from '../element.js';
import { translate, pluralKey } from '../translate.js';
import { fixed } from './numbers.js';

export function leafFinal(leaf) {
  const final = leaf?.final ?? [];
  const listed = final.map((f) => `${f.bits} ${fixed(f.p, 4)}`).join(', ');
  const left = Number(leaf?.final_outcomes ?? final.length) - final.length;
  return translate('debugger.final', { final: listed, more: left > 0 ? translate('debugger.more', { n: left }) : '' });
}

export function startsWith(path, prefix) {
  return prefix.length <= path.length && prefix.every((outcome, i) => Number(path[i]) === Number(outcome));
}

function nodeItem(node, path, leaves, chosen, choose) {
  const label = element('span', {
    class: 'ca-dbg-node',
    text: `${node.label ?? ''}${node.line ? translate('debugger.line', { line: node.line }) : ''}`,
  });
  const branches = (node.branches ?? []).map((branch) => {
    const to = [...path, branch.outcome];
    const on = startsWith(chosen, to);
    const ends = branch.leaf !== undefined && branch.leaf !== null;
    const button = element('button', {
      type: 'button', class: on ? 'ca-btn ca-small ca-dbg-branch on' : 'ca-btn ca-small ca-dbg-branch',
      'aria-pressed': on ? 'true' : 'false', 'data-path': to.join(''),
      text: translate('debugger.reads', {
        outcome: branch.outcome,
        p: branch.p_exact ?? fixed(branch.p, 4),
        weight: branch.weight_exact ?? fixed(branch.weight, 4),
      }),
      // A branch that ends a path chooses the leaf's whole path; one that goes on, the way to it.
      onclick: () => choose(ends ? [...(leaves[branch.leaf]?.outcomes ?? to)] : to),
    });
    if (ends) {
      return element('li', { class: 'ca-dbg-leaf' }, button, element('span', { class: 'ca-note', text: ` ${leafFinal(leaves[branch.leaf])}` }));
    }
    return element('li', {}, button, branch.then ? element('ul', {}, nodeItem(branch.then, to, leaves, chosen, choose)) : null);
  });
  return element('li', {}, label, element('ul', {}, branches));
}

export function branchView(cached, chosen, choose) {
  if (!cached) return element('div');
  if (cached.error !== undefined) return element('p', { class: 'ca-note', text: cached.error });
  const answer = cached.answer ?? {};
  const leaves = answer.leaves ?? [];
  const count = element('p', {
    class: 'ca-note',
    text: translate(pluralKey('debugger.branch_count', leaves.length), { n: leaves.length, weights: answer.weights ?? '' }),
  });
  if (answer.tree) {
    return element('div', {}, count,
      element('ul', { class: 'ca-dbg-root', 'aria-label': translate('debugger.tree_label') }, nodeItem(answer.tree, [], leaves, chosen, choose)));
  }
  return element('div', {}, count, element('p', { id: 'ca-debug-one', text: translate('debugger.one_path', { final: leafFinal(leaves[0]) }) }));
}
