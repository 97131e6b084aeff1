// The Versions panel: every change to the program becomes a version of its history (the
// engine's `history` operations, one at a time through one queue), proposals are reviewed
// change by change in the program pane's review host, and the history is drawn as lanes and a
// list with each version's details and who wrote the program. The history is kept in local
// storage under vop.caldra.versions as { history, current }.
//
// versionsPanel({ engine, text(), setText(text), inputs(), lock(on), reviewHost, onHands(blame),
//   save(name, text, type), setStatus(text, kind), rules(), taken(), editNote(), onRender(),
//   reviewOpened({ merge, by, from }), reviewAgain(), reviewClosed(), storage, now() })
//   -> { node, begin(by, origin), edited(), record(by, note), review(proposed, by, note, options),
//        attest(), checkJob(job), current(), history(), showing(), busy(), blame(), open(id),
//        render() (draws the history again, in the queue) }
// reviewOpened is told when a review shows in the host (`from`, the offering panel, as the
// review's options name it), reviewAgain when another offer comes while it waits, reviewClosed
// when a review or a proposal taken at once is over.
// record captures the editor's text when called, so a change made right after it is not
// taken for the pending work. No proposal reaches the editor but through a taken review: the
// editor then gets the recorded version's source.
import { element } from '../element.js';
import { translate, currentLocale } from '../translate.js';
import { historyQueue } from './queue.js';
import { graphSvg, ROW_PX } from './lanes.js';
import { reviewNodes, ownNewerLines } from './review.js';
import {
  versionLine, itemNote, reviewTaken, counted, whoText, contributorWho,
} from './words.js';

export const VERSIONS_KEY = 'vop.caldra.versions';
// The last version's id, digest and count, kept apart from the history: a history read back
// without its last versions still checks, so only this tells that its tail is gone.
export const HEAD_KEY = 'vop.caldra.versions.head';
export const RECORD_DELAY = 4000;
const PERSON = Object.freeze({ kind: 'person' });
const message = (error) => error?.message ?? String(error);
const newRow = () => element('li', {}, element('button', { type: 'button', class: 'ca-vs-item' },
  element('span', { class: 'ca-vs-id' }), element('span', { class: 'ca-vs-by' }), element('span', { class: 'ca-note' })));

// The stored { history, current }, when the history has versions and one of them is current.
export function readStored(storage) {
  try {
    const kept = JSON.parse(storage?.getItem(VERSIONS_KEY) ?? 'null');
    const versions = kept?.history?.versions;
    if (!Array.isArray(versions) || !versions.length || typeof kept.current !== 'string') return null;
    return versions.some((v) => v?.id === kept.current) ? { history: kept.history, current: kept.current } : null;
  } catch {
    return null;
  }
}

// { id, digest, versions } of a history's last version, or null.
export function headOf(history) {
  const list = history?.versions;
  const last = Array.isArray(list) && list.length ? list[list.length - 1] : null;
  return last && typeof last.digest === 'string' ? { id: last.id, digest: last.digest, versions: list.length } : null;
}

// The kept head that the history read back does not reach, or null.
export function droppedHead(storage, history) {
  let head = null;
  try { head = JSON.parse(storage?.getItem(HEAD_KEY) ?? 'null'); } catch { return null; }
  if (typeof head?.digest !== 'string') return null;
  const list = Array.isArray(history?.versions) ? history.versions : [];
  return list.some((v) => v?.digest === head.digest) ? null : head;
}

// Seals made with another key than the user's are named by the check but keep the history:
// a history someone else sealed, or one sealed before a new key, is still the user's work.
const signerProblem = (problem) => / is sealed by did:key:\S+, not by this history's signer$/.test(problem);

export function versionsPanel({
  engine, text, setText, inputs = () => ({}), lock = () => {}, reviewHost, onHands = () => {}, save,
  setStatus = () => {}, rules = () => ({}), taken = () => {}, editNote = () => null, onRender = () => {},
  reviewOpened = () => {}, reviewAgain = () => {}, reviewClosed = () => {}, storage = null, now = () => Date.now(),
}) {
  const queue = historyQueue();
  let history = null;
  let current = null;
  let shown = null;
  let timer = null;
  let offering = false;
  let reviewing = false;
  let handsOn = false;
  let renderQueued = false;
  let startError = null;
  let shownEntries = [];
  let rowOf = new Map();
  let keptRows = [];
  let rowTemplate = null;
  const row = () => {
    rowTemplate ??= newRow();
    return typeof rowTemplate.cloneNode === 'function' ? rowTemplate.cloneNode(true) : newRow();
  };

  const handsBox = element('input', { type: 'checkbox', id: 'ca-vs-hands' });
  const download = element('button', {
    type: 'button', class: 'ca-btn ca-small', id: 'ca-vs-download', text: translate('versions.download'),
    title: translate('versions.download_title'),
  });
  const share = element('div', { class: 'ca-vs-share', id: 'ca-vs-share' });
  const graph = element('div', { class: 'ca-vs-graph' });
  const list = element('ol', { class: 'ca-vs-list', id: 'ca-vs-list', 'aria-label': translate('versions.graph_label') });
  const detail = element('div', { class: 'ca-vs-detail', id: 'ca-vs-detail' });
  const lines = element('div', { class: 'ca-vs-lines' }, graph, list);
  const node = element('section', { class: 'ca-pane ca-vs', 'aria-labelledby': 'ca-vs-h' },
    element('div', { class: 'ca-head' },
      element('h2', { id: 'ca-vs-h', text: translate('versions.title') }),
      element('span', { class: 'ca-grow' }),
      element('label', { class: 'ca-check', title: translate('versions.hands_title') }, handsBox,
        element('span', { text: translate('versions.hands') })),
      download),
    element('p', { class: 'ca-note ca-vs-intro', text: translate('versions.intro') }),
    share,
    lines,
    detail);

  const versions = () => history?.versions ?? [];
  const find = (id) => versions().find((v) => v?.id === id) ?? null;
  const sourceOf = (id) => find(id)?.source;
  const call = (op, args) => engine.history(op, args);
  const adopt = (answer) => {
    if (!Array.isArray(answer?.history?.versions) || typeof answer?.version !== 'string') {
      throw new Error(translate('versions.no_version'));
    }
    history = answer.history;
    current = answer.version;
  };
  const store = () => {
    try {
      storage?.setItem(VERSIONS_KEY, JSON.stringify({ history, current }));
      const head = headOf(history);
      if (head) storage?.setItem(HEAD_KEY, JSON.stringify(head));
    } catch {
      // A full or missing storage keeps the history for this page only.
    }
  };
  const failed = (error) => setStatus(translate('frame.versions_error', { error: message(error) }), 'bad');

  async function begin(by, origin = null) {
    try {
      await queue.run(async () => {
        const kept = readStored(storage);
        if (kept) {
          let log = null;
          try { log = await call('log', { history: kept.history }); } catch { log = null; }
          const problems = Array.isArray(log?.check?.problems) ? log.check.problems : null;
          if (log?.check?.ok === true || (problems && problems.every(signerProblem))) ({ history, current } = kept);
          if (history && problems?.length) setStatus(problems.join('; '), 'bad');
          const dropped = history ? droppedHead(storage, history) : null;
          if (dropped) {
            setStatus(translate('versions.tail_dropped', {
              id: dropped.id, saved: dropped.versions, read: versions().length,
            }), 'bad');
          }
        }
        const source = text();
        if (history) {
          if (sourceOf(current) !== source) {
            const same = [...versions()].reverse().find((v) => v?.source === source);
            if (same) current = same.id;
            else adopt(await call('commit', { history, parent: current, source, by, at: now() }));
          }
        } else {
          adopt(await call('start', { source, by: origin ?? by, at: now() }));
        }
        store();
      });
      startError = null;
    } catch (error) {
      startError = error;
      throw error;
    } finally {
      scheduleRender();
    }
  }

  function record(by = PERSON, note = undefined) {
    clearTimeout(timer);
    timer = null;
    const source = text();
    const who = by ?? PERSON;
    const said = note !== undefined ? note : who.kind === 'person' ? editNote() : null;
    const step = queue.run(async () => {
      if (!history || reviewing || source === sourceOf(current)) return false;
      adopt(await call('commit', { history, parent: current, source, by: who, note: said ?? undefined, at: now() }));
      shown = null;
      store();
      return true;
    });
    return step.then((made) => { if (made) scheduleRender(); return current; }, (error) => { failed(error); return current; });
  }

  function edited() {
    if (!history || reviewing) return;
    clearTimeout(timer);
    timer = null;
    if (text() !== sourceOf(current)) timer = setTimeout(() => { timer = null; record(); }, RECORD_DELAY);
  }

  const closeReview = () => {
    reviewing = false;
    offering = false;
    lock(false);
    reviewHost.replaceChildren();
    reviewHost.hidden = true;
    reviewClosed();
  };

  async function review(proposed, by = PERSON, note = null, { merge = null, all = false, from = null } = {}) {
    if (reviewing) reviewAgain();
    if (offering || reviewing) return null;
    if (!history) {
      failed(startError ?? new Error(translate('versions.not_begun')));
      return null;
    }
    offering = true;
    let opened = false;
    try {
      record();
      const asked = await queue.run(async () => ({
        baseId: current, base: sourceOf(current), answer: await call('changes', { base: sourceOf(current), proposed }),
      }));
      const { baseId, base } = asked;
      const changes = Array.isArray(asked.answer?.changes) ? asked.answer.changes : [];
      if (!changes.length) {
        setStatus(merge ? translate('versions.merge_nothing', { id: merge }) : translate('versions.proposal_same'));
        return null;
      }
      const blocked = new Map();
      // A merge leaves unchecked what would delete the user's own newer lines.
      let kept = new Set();
      if (merge) {
        try {
          const blame = await queue.run(() => call('blame', { history, version: baseId, inputs: inputs() }));
          kept = ownNewerLines({ changes, lines: blame?.lines ?? [], versions: history?.versions ?? [], merged: merge });
        } catch {
          // Without the blame every change starts checked, as before.
        }
      }
      if (!merge) {
        const check = await engine.locks('check', { base, proposed, locks: rules(), inputs: inputs() });
        (check?.changes ?? []).forEach((change, i) => {
          const why = (change?.breaches ?? []).map((b) => String(b?.why ?? ''));
          if (why.length && i < changes.length) blocked.set(i, why);
        });
      }
      const take = async (indices) => {
        const accepted = [...new Set(indices)].filter((i) => !blocked.has(i)).sort((a, b) => a - b);
        const held = [...blocked.keys()].sort((a, b) => a - b);
        await queue.run(async () => {
          if (merge) {
            const { source } = await call('apply', { base, proposed, accepted });
            adopt(await call('merge', {
              history, a: baseId, b: merge, source, by: PERSON, note: note || translate('versions.brought_in', { id: merge }), at: now(),
            }));
          } else {
            adopt(await call('propose', { history, parent: baseId, proposed, accepted, blocked: held, by, note: note ?? undefined, at: now() }));
          }
          store();
        });
        closeReview();
        setText(sourceOf(current));
        if (!merge) taken();
        shown = null;
        scheduleRender();
        return { offered: changes.length, accepted: accepted.length, blocked: held.length, version: current };
      };
      if (all) return await take(changes.map((_, i) => i));
      opened = true;
      reviewing = true;
      lock(true);
      const mergedBy = merge ? find(merge)?.by : null;
      return await new Promise((resolve) => {
        const settle = (step) => step().then(resolve, (error) => { closeReview(); failed(error); resolve(null); });
        reviewHost.replaceChildren(...reviewNodes({
          merge: Boolean(merge), id: merge || '', who: whoText(merge ? mergedBy : by), note, changes, blocked,
          kept, keptWhy: merge ? translate('versions.keeps_yours', { id: merge }) : '',
          take: (indices) => settle(() => take(indices)),
          reject: () => settle(async () => {
            if (!merge) return take([]);
            closeReview();
            return null;
          }),
        }));
        reviewHost.hidden = false;
        reviewOpened({ merge, by, from });
      });
    } catch (error) {
      failed(error);
      if (opened) closeReview();
      return null;
    } finally {
      if (!reviewing) offering = false;
    }
  }

  // Bring in: the merge's review, and once something is taken, what it made.
  async function bringIn(id, source) {
    const outcome = await review(source, PERSON, null, { merge: id });
    if (outcome && outcome.accepted > 0) setStatus(translate('versions.merged', { id, version: outcome.version }), 'ok');
    return outcome;
  }

  const inQueue = (step) => queue.run(step);
  const blameNow = async () => {
    if (!history) return null;
    const answer = await call('blame', { history, version: current, inputs: inputs() });
    return { ...answer, source: sourceOf(current) };
  };

  function attest() {
    record();
    return inQueue(() => (history ? call('attest', { history, version: current, inputs: inputs() }) : null));
  }

  function checkJob(job) {
    return inQueue(() => {
      if (!history) throw new Error(translate('versions.none_kept'));
      return call('check_job', { history, job });
    });
  }

  async function open(id) {
    if (offering || reviewing || !find(id)) return;
    await record();
    await inQueue(() => {
      current = id;
      store();
    });
    setText(sourceOf(id));
    setStatus(translate('versions.opened', { id }));
    shown = id;
    scheduleRender();
  }

  // --- Rendering ---------------------------------------------------------------------------

  function shareNodes(blamed) {
    const authorship = blamed?.authorship;
    if (!authorship) return [element('p', { class: 'ca-note', text: translate('versions.unread') })];
    const of = authorship.of ?? {};
    const gates = Number(of.gates) || 0;
    const contributors = Array.isArray(authorship.contributors) ? authorship.contributors : [];
    const nodes = [element('p', { class: 'ca-vs-sum', id: 'ca-vs-sum', text: translate('versions.sum', {
      version: current, gates: counted('gate', gates), lines: counted('line', Number(of.lines) || 0),
    }) })];
    if (gates > 0) {
      const withGates = contributors.filter((c) => Number(c?.gates) > 0);
      const bar = element('div', {
        class: 'ca-vs-bar', role: 'img',
        'aria-label': withGates.map((c) => translate('versions.bar_part', { n: c.gates, of: gates, who: contributorWho(c) })).join(', '),
      }, withGates.map((c) => {
        const seg = element('span', {
          class: `ca-vs-seg ca-hand-${c.hand}`, title: translate('versions.hand_gates', { who: contributorWho(c), gates: counted('gate', c.gates) }),
        });
        seg.style.setProperty('flex-grow', String(Number(c.gates)));
        return seg;
      }));
      nodes.push(bar);
    }
    nodes.push(element('ul', { class: 'ca-vs-who' }, contributors.map((c) => element('li', {},
      element('span', { class: `ca-vs-key ca-hand-${c?.hand}`, 'aria-hidden': 'true' }),
      translate('versions.hand_share', {
        who: contributorWho(c), gates: counted('gate', Number(c?.gates) || 0), lines: counted('line', Number(c?.lines) || 0),
      })))));
    return nodes;
  }

  function showDetails(id, entries) {
    const version = find(id);
    const entry = entries.find((e) => e?.id === id);
    if (!version || !entry) {
      detail.replaceChildren();
      return;
    }
    shown = id;
    for (const li of list.querySelectorAll('li.on')) li.classList.remove('on');
    rowOf.get(id)?.classList.add('on');
    const parents = Array.isArray(version.parents) ? version.parents : [];
    const when = new Date(Number(version.at) || 0).toLocaleString(currentLocale);
    const nodes = [element('p', { class: 'ca-vs-what' }, element('b', { text: id }), translate('versions.what', {
      made: versionLine(version),
      from: parents.length ? translate('versions.from', { parents: parents.join(translate('versions.and')) }) : '',
      when,
    }))];
    if (typeof version.note === 'string' && version.note) nodes.push(element('p', { class: 'ca-note ca-vs-note', text: version.note }));
    if (version.review) {
      nodes.push(element('p', { class: 'ca-note', id: 'ca-vs-review', text: reviewTaken(version.review) }));
      const accepted = Array.isArray(version.review.accepted) ? version.review.accepted.length : 0;
      if (accepted < (Number(version.review.offered) || 0)) {
        nodes.push(element('details', { class: 'ca-vs-proposal' },
          element('summary', { text: translate('versions.whole_proposal') }),
          element('pre', { class: 'ca-ai-code', text: String(version.review.proposed ?? '') })));
      }
    }
    if (parents.length) {
      nodes.push(element('p', { class: 'ca-note ca-vs-against', text: translate('versions.against', {
        added: Number(entry.added) || 0, removed: Number(entry.removed) || 0, parent: parents[0],
        sealed: entry.sealed ? (entry.signer ? translate('versions.sealed_by', { signer: entry.signer }) : translate('versions.sealed')) : '',
      }) }));
    }
    const buttons = [];
    if (id !== current) {
      buttons.push(element('button', {
        type: 'button', class: 'ca-btn ca-small', id: 'ca-vs-open', text: translate('versions.open', { id }),
        title: translate('versions.open_title'), onclick: () => open(id),
      }));
      if (entry.head === true) {
        buttons.push(element('button', {
          type: 'button', class: 'ca-btn ca-small', id: 'ca-vs-merge', text: translate('versions.bring', { id }),
          title: translate('versions.bring_title'), onclick: () => bringIn(id, version.source),
        }));
      }
    }
    if (buttons.length) nodes.push(element('div', { class: 'ca-actions' }, buttons));
    detail.replaceChildren(...nodes);
  }

  // The graph holds the dots and edges of the rows in view and a screenful either side, drawn
  // again when a scroll comes near the end of what is drawn.
  const VIEW_ROWS = 12; // the 360 px the lines box shows at most
  const drawn = { entries: null, from: 0, to: 0 };
  const viewRows = () => {
    const top = Math.max(0, Math.floor((Number(lines.scrollTop) || 0) / ROW_PX));
    const height = Number(lines.clientHeight) > 0 ? Math.ceil(Number(lines.clientHeight) / ROW_PX) : VIEW_ROWS;
    return { top, bottom: top + height + 1 };
  };
  function drawGraph(entries) {
    const { top, bottom } = viewRows();
    const margin = bottom - top;
    drawn.entries = entries;
    drawn.from = Math.max(0, top - 2 * margin);
    drawn.to = bottom + 2 * margin;
    graph.replaceChildren(graphSvg(entries, { current, rows: { from: drawn.from, to: drawn.to } }));
  }
  lines.addEventListener?.('scroll', () => {
    if (!drawn.entries) return;
    const { top, bottom } = viewRows();
    const margin = bottom - top;
    if ((top - margin < drawn.from && drawn.from > 0) || (bottom + margin > drawn.to && drawn.to < drawn.entries.length)) drawGraph(drawn.entries);
  });

  async function renderNow() {
    if (!history) return;
    const log = await call('log', { history });
    const entries = Array.isArray(log?.versions) ? log.versions : [];
    let blamed = null;
    try { blamed = await blameNow(); } catch { blamed = null; }
    drawGraph(entries);
    // One row per version (a history may hold thousands), cloned, or kept from the last render
    // where its version's place, id and texts are the same, as most are after an edit; a click on
    // any row is heard once, on the list.
    for (const li of list.querySelectorAll('li.on')) li.classList.remove('on');
    const rows = [];
    const made = [];
    rowOf = new Map();
    for (let i = entries.length - 1; i >= 0; --i) {
      const entry = entries[i];
      const texts = [String(entry?.id ?? ''), versionLine(entry), itemNote(entry, { current }), entry?.id === current];
      const kept = keptRows[i];
      let item;
      if (kept && kept.texts.every((t, k) => t === texts[k])) {
        item = kept.item;
      } else {
        item = row();
        item.dataset.id = texts[0];
        if (texts[3]) item.className = 'here';
        const [id, by, note] = item.firstChild.children;
        id.textContent = texts[0];
        by.textContent = texts[1];
        note.textContent = texts[2];
      }
      made[i] = { item, texts };
      rows.push(item);
      if (!rowOf.has(entry?.id)) rowOf.set(entry?.id, item);
    }
    // Rows only added on top (the usual new version) are put before the kept ones, which stay.
    const before = list.children;
    const added = rows.length - before.length;
    if (added >= 0 && typeof list.prepend === 'function' &&
        Array.prototype.every.call(before, (node, k) => node === rows[added + k])) {
      if (added) list.prepend(...rows.slice(0, added));
    } else {
      list.replaceChildren(...rows);
    }
    keptRows = made;
    shownEntries = entries;
    share.replaceChildren(...shareNodes(blamed));
    if (handsOn) onHands(blamed);
    showDetails(find(shown) ? shown : current, entries);
    onRender();
  }

  function scheduleRender() {
    if (renderQueued) return;
    renderQueued = true;
    queue.run(async () => {
      renderQueued = false;
      await renderNow();
    }).catch(failed);
  }

  list.addEventListener('click', (event) => {
    const item = event.target?.closest?.('.ca-vs-list > li');
    if (item) showDetails(item.dataset.id, shownEntries);
  });

  handsBox.addEventListener('change', async () => {
    handsOn = handsBox.checked;
    if (!handsOn) {
      onHands(null);
      return;
    }
    try { onHands(await inQueue(blameNow)); } catch { onHands(null); }
  });

  download.addEventListener('click', async () => {
    await record();
    try {
      await inQueue(async () => {
        if (!history) throw startError ?? new Error(translate('versions.not_begun'));
        await save('program.qasm', sourceOf(current), 'text/plain');
        await save('program.history.json', `${JSON.stringify(history, null, 2)}\n`, 'application/json');
      });
      setStatus(translate('versions.saved'), 'ok');
    } catch (error) {
      failed(error);
    }
  });

  return {
    node, begin, edited, record, review, attest, checkJob, open,
    current: () => current,
    history: () => history,
    showing: () => shown,
    busy: () => offering || reviewing,
    blame: () => inQueue(blameNow),
    render: () => inQueue(renderNow),
  };
}
