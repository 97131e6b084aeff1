// Classically: every exact classical route the engine knows for the program, priced, the
// cheapest marked.
//
// shortcutsView(engine, program) -> { node, check(thorough), stale(current) }
// `engine` is the inputs-wrapped engine (its shortcuts take the program's instance).
import { element } from '../../element.js';
import { translate } from '../../translate.js';
import { lensFrame, lensButton } from './frame.js';
import { formatBytes, formatRouteTime, routeSize, capitalised } from './format.js';

const ROUTES = ['stabilizer', 'cutrank', 'mps', 'light_cone', 'tensor_network', 'statevector'];

export const routeLabel = (key) => (ROUTES.includes(key) ? translate(`shortcuts_view.route_${key}`) : String(key ?? ''));

export function routeRow(route, cheapest) {
  const priced = route.applies === true && Number.isFinite(route.log2_work);
  const cls = [route.applies === true ? '' : 'off', route.route === cheapest ? 'best' : ''].filter(Boolean).join(' ');
  const operations = priced ? `2^${route.log2_work.toFixed(1)}`
    : route.applies === true ? translate('shortcuts_view.not_searched') : '';
  return element('tr', { class: cls || null, 'data-route': route.route, title: route.why ?? null },
    element('td', { text: routeLabel(route.route) }),
    element('td', { text: route.applies === true ? routeSize(route.size) : translate('shortcuts_view.does_not_apply') }),
    element('td', { class: 'num', text: priced ? formatBytes(route.memory_bytes) : '' }),
    element('td', { class: 'num', text: operations }),
    element('td', { class: 'num', text: priced ? formatRouteTime(route.seconds_at_reference) : '' }));
}

export function shortcutsView(engine, program) {
  const quick = lensButton('ca-shortcuts', 'shortcuts_view.classical_cost', 'shortcuts_view.classical_cost_title');
  const thorough = lensButton('ca-shortcuts-thorough', 'shortcuts_view.thorough', 'shortcuts_view.thorough_title');
  const frame = lensFrame({
    cls: 'ca-classically', id: 'ca-shortcuts-panel', bodyId: 'ca-shortcuts-body',
    heading: translate('shortcuts_view.heading'), controls: [quick, thorough], staleKey: 'shortcuts_view.stale',
  });

  const draw = (answer) => {
    if (answer?.ok === false) return frame.note(translate('shortcuts_view.unread', { error: answer.error ?? '' }));
    const cheapest = answer?.cheapest?.counts?.route;
    const head = element('tr', {},
      ['col_route', 'col_size', 'col_memory', 'col_operations', 'col_rate'].map((key, i) =>
        element('th', { class: i >= 2 ? 'num' : null, text: translate(`shortcuts_view.${key}`) })));
    const table = element('table', { id: 'ca-routes', class: 'ca-table ca-routes' },
      element('thead', {}, head), element('tbody', {}, (answer?.routes ?? []).map((r) => routeRow(r, cheapest))));
    return frame.show(
      element('p', { id: 'ca-shortcuts-summary', class: 'ca-why', text: answer?.summary ?? '' }),
      element('div', { class: 'ca-scroll' }, table),
      element('p', { class: 'ca-note', text: translate('shortcuts_view.note', { note: capitalised(answer?.note) }) }));
  };

  const check = (deep = false) => frame.ask({
    program, buttons: [quick, thorough], working: translate(deep ? 'shortcuts_view.searching' : 'shortcuts_view.pricing'),
    question: (text) => engine.shortcuts(text, Boolean(deep)), draw,
  });
  quick.addEventListener('click', () => check(false));
  thorough.addEventListener('click', () => check(true));

  return { node: frame.node, check, stale: (current) => { frame.stale(current); } };
}
