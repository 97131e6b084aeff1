// The course panel: the lessons with the learner's progress, one lesson at a time with its
// text, its exercise and its requirements, and help that never hands over the answer: the
// engine's check with what went wrong, graded hints, where to look, and the assistant's hint
// with any program in it held back. Progress stays in this browser's local storage.
//
// coursePanel({ engine, text, load, assistant, setStatus, storage, locale }) ->
//   { node, button, open(flag), show(lessonId), check(), store, current(), has(lessonId), title(lessonId) }
// `load(text, lesson)` puts a program in the editor and answers whether it was taken;
// `assistant` is { available, hint(question) -> { text, proposals } }.
import { element } from '../element.js';
import { translate, isMachineAssisted, pluralKey } from '../translate.js';
import { verdictBadge } from '../views/verdict.js';
import { renderBlocks, renderInline } from './markdown.js';
import { progressStore, OPEN_KEY } from './progress.js';
import { hintQuestion, assistantHint } from './ask.js';
import { caseSentence, checkStanding, notYetSentence, distributionFinding } from './case_words.js';

const RESET_LAPSE_MS = 5000;
const BADGE_WORD = { passed: 'course.passed', undecided: 'course.not_decided', not_yet: 'course.not_yet' };
const BADGE_CLASS = { passed: 'ok', undecided: '', not_yet: 'bad' };
const STATUS = { undecided: ['course.not_decided_status', ''], not_yet: ['course.not_yet_status', 'bad'] };

const button = (id, key, title, onclick) =>
  element('button', { type: 'button', class: 'ca-btn', id, text: translate(key), title: title ? translate(title) : null, onclick });

const messageOf = (error) => error?.message ?? String(error);

// The engine's own sentence, shown apart and marked as English whatever the page's language.
const engineWords = (text) => element('q', { class: 'ca-engine-words', lang: 'en', text });

export function coursePanel({ engine, text, load, assistant = { available: false }, setStatus, storage, locale }) {
  const store = progressStore(storage);
  const state = { course: null, lesson: null, lastCheck: null, lastText: null, resetTimer: null, whyOpen: false };

  const openButton = element('button', {
    type: 'button', class: 'ca-btn', id: 'ca-course-open', text: translate('course.open'),
    title: translate('course.open_title'), 'aria-expanded': 'false', 'aria-controls': 'ca-course',
    onclick: () => open(),
  });
  const progress = element('span', { id: 'ca-course-progress', class: 'ca-note' });
  const reset = button('ca-course-reset', 'course.reset', null, () => resetClicked());
  const heading = element('h2', { id: 'ca-course-h', text: translate('course.title') });
  const list = element('nav', { class: 'ca-course-list', id: 'ca-course-list', 'aria-label': translate('course.lessons') });

  const where = element('p', { id: 'ca-course-where', class: 'ca-note' });
  const title = element('h3', { id: 'ca-course-title' });
  const translation = element('p', { id: 'ca-course-translation', class: 'ca-note', text: translate('course.machine_assisted'), hidden: true });
  const lessonText = element('div', { class: 'ca-course-text', id: 'ca-course-text' });
  const task = element('p', { id: 'ca-course-task' });
  const must = element('ul', { class: 'ca-course-must', id: 'ca-course-must' });
  const starter = button('ca-course-starter', 'course.starter', 'course.starter_title', () => loadStarter());
  const checkButton = button('ca-course-check', 'course.check', 'course.check_title', () => check());
  const hintButton = button('ca-course-hint', 'course.hint', null, () => hint());
  const whyButton = button('ca-course-why', 'course.why', null, () => showWhy());
  const askButton = button('ca-course-ask', 'course.ask', 'course.ask_title', () => ask());
  const badge = element('span', { id: 'ca-course-passed', class: 'ca-badge', text: translate('course.not_checked') });
  const statement = element('span', { id: 'ca-course-statement' });
  const cases = element('ul', { class: 'ca-course-cases', id: 'ca-course-cases' });
  const rules = element('ul', { class: 'ca-course-rules', id: 'ca-course-rules' });
  const figures = element('p', { id: 'ca-course-estimate', class: 'ca-note', hidden: true });
  const result = element('div', { id: 'ca-course-result', 'aria-live': 'polite' }, badge, ' ', statement, cases, rules, figures);
  // Each hint's label numbers it ("Hint 1 of 2"), so the list itself draws no numbers.
  const hints = element('ul', { class: 'ca-course-hints', id: 'ca-course-hints' });
  const pointer = element('p', { id: 'ca-course-pointer', class: 'ca-note', hidden: true });
  const wrong = element('div', { class: 'ca-course-wrong', id: 'ca-course-wrong', role: 'region', 'aria-label': translate('course.why'), hidden: true });
  const asked = element('div', { class: 'ca-course-asked', id: 'ca-course-asked', hidden: true });
  const previous = button('ca-course-prev', 'course.previous', null, () => state.lesson?.previous && show(state.lesson.previous));
  const next = button('ca-course-next', 'course.next', null, () => state.lesson?.next && show(state.lesson.next));
  const lesson = element('article', { class: 'ca-course-lesson', id: 'ca-course-lesson' },
    where, title, translation, lessonText,
    element('h4', { text: translate('course.exercise') }), task, must,
    element('div', { class: 'ca-course-actions' }, starter, checkButton, hintButton, whyButton, askButton),
    result, hints, pointer, wrong, asked,
    element('div', { class: 'ca-course-nav' }, previous, next));
  const companion = element('p', { id: 'ca-course-companion', class: 'ca-note' });
  const node = element('section', { class: 'ca-pane ca-course', id: 'ca-course', 'aria-labelledby': 'ca-course-h', hidden: true },
    element('div', { class: 'ca-head ca-course-head' }, heading, element('span', { class: 'ca-grow' }), progress, reset),
    element('div', { class: 'ca-course-body' }, list, lesson), companion);

  const lessonIds = () => (state.course?.units ?? []).flatMap((u) => (u.lessons ?? []).map((l) => l.id));

  const refreshProgress = () => {
    const of = state.course ? state.course.lessons : '?';
    progress.textContent = `${translate('course.progress', { passed: store.passedCount(lessonIds()), of })} · ${translate('course.kept')}`;
    for (const item of list.querySelectorAll('.ca-course-item')) {
      const passed = store.entry(item.dataset.lesson).passed;
      item.classList.toggle('done', passed);
      item.querySelector('.ca-course-mark').textContent = passed ? '✓' : '·';
      if (item.dataset.lesson === state.lesson?.id) item.setAttribute('aria-current', 'true');
      else item.removeAttribute('aria-current');
    }
  };

  // The list's box ends between two lessons, never through a title's line: its height is that
  // of the whole rows that fit under the style sheet's cap.
  const fitList = () => {
    list.style.maxHeight = '';
    const cap = list.clientHeight;
    if (!cap || list.scrollHeight <= cap) return;
    const top = list.getBoundingClientRect().top - list.scrollTop;
    let fit = 0;
    for (const row of list.querySelectorAll('.ca-course-unit h3, .ca-course-unit li')) {
      const bottom = row.getBoundingClientRect().bottom - top;
      if (bottom > cap) break;
      fit = bottom;
    }
    if (fit > 0) list.style.maxHeight = `${Math.floor(fit)}px`;
  };
  // Its rows wrap again when its width changes (a lesson shown, the window resized).
  let listWidth = 0;
  const watchWidth = typeof ResizeObserver === 'function' ? new ResizeObserver(() => {
    if (node.hidden || list.clientWidth === listWidth) return;
    listWidth = list.clientWidth;
    fitList();
  }) : null;

  const buildList = () => {
    list.replaceChildren(...(state.course.units ?? []).map((unit) => element('div', { class: 'ca-course-unit' },
      element('h3', { text: unit.title ?? '' }),
      element('ol', { start: unit.lessons?.[0]?.number ?? 1 }, (unit.lessons ?? []).map((l) => element('li', {},
        element('button', { type: 'button', class: 'ca-course-item', 'data-lesson': l.id, onclick: () => show(l.id) },
          element('span', { class: 'ca-course-mark', text: '·' }), ' ', l.title ?? '')))))));
    const first = state.course.companions?.[0];
    companion.replaceChildren();
    if (first) {
      const url = String(first.url ?? '');
      // The companion is named by what it is, its summary: its title is a word of the
      // engine's own. Only a web address on https becomes a link; anything else stays text.
      const words = first.summary || first.title || '';
      const name = url.startsWith('https://')
        ? element('a', { href: url, target: '_blank', rel: 'noopener noreferrer', text: words })
        : element('span', { text: words });
      companion.append(translate('course.companion'), ' ', name);
    }
  };

  const clearResult = () => {
    state.lastCheck = null;
    state.lastText = null;
    badge.className = 'ca-badge';
    badge.textContent = translate('course.not_checked');
    statement.textContent = '';
    cases.replaceChildren();
    rules.replaceChildren();
    figures.hidden = true;
    wrong.hidden = true;
    wrong.replaceChildren();
    state.whyOpen = false;
    pointer.hidden = true;
    asked.hidden = true;
    asked.replaceChildren();
  };

  const hintItem = (label, hintText) => element('li', {}, element('strong', { text: label }), ' ', renderInline(hintText));

  const fillHints = () => {
    const all = state.lesson?.hints ?? [];
    const received = Math.min(store.entry(state.lesson.id).hints, all.length);
    hints.replaceChildren(...all.slice(0, received).map((h, i) =>
      hintItem(translate('course.hint_of', { level: i + 1, of: all.length }), h)));
    hintButton.textContent = translate(received >= all.length ? 'course.no_more_hints' : 'course.hint');
  };

  async function show(id) {
    let fetched;
    try {
      fetched = await engine.courseLesson(id, locale);
      if (fetched?.error) throw new Error(fetched.error);
    } catch (error) {
      setStatus(messageOf(error), 'bad');
      return;
    }
    state.lesson = fetched;
    store.setCurrent(fetched.id);
    where.textContent = translate('course.where', { number: fetched.number, of: fetched.of, unit: fetched.unit_title ?? '' });
    title.textContent = fetched.title ?? '';
    translation.hidden = !isMachineAssisted(locale);
    lessonText.replaceChildren(...renderBlocks(fetched.text));
    task.replaceChildren(...renderInline(fetched.task));
    must.replaceChildren(...(fetched.requirements ?? []).map((r) => element('li', {}, renderInline(r))));
    previous.disabled = !fetched.previous;
    next.disabled = !fetched.next;
    clearResult();
    fillHints();
    refreshProgress();
  }

  let opened = false;
  async function open(flag) {
    const on = flag === undefined ? node.hidden : Boolean(flag);
    node.hidden = !on;
    openButton.setAttribute('aria-expanded', on ? 'true' : 'false');
    try { storage?.setItem(OPEN_KEY, on ? '1' : '0'); } catch { /* kept for this page only */ }
    if (!on || opened) return;
    opened = true;
    try {
      const course = await engine.course(locale);
      if (course?.error) throw new Error(course.error);
      state.course = course;
    } catch (error) {
      opened = false;
      setStatus(messageOf(error), 'bad');
      return;
    }
    buildList();
    watchWidth?.observe(list);
    const ids = lessonIds();
    const stored = store.data.current;
    const start = ids.includes(stored) ? stored : ids.find((id) => !store.entry(id).passed) ?? ids[0];
    if (start) await show(start);
    refreshProgress();
    fitList();
  }

  const drawCheck = (answer) => {
    const standing = checkStanding(answer);
    badge.className = `ca-badge ${BADGE_CLASS[standing]}`.trim();
    badge.dataset.standing = standing;
    badge.textContent = translate(BADGE_WORD[standing]);
    statement.textContent = notYetSentence(answer, translate, pluralKey) ?? answer.statement ?? '';
    // In a check the engine could not decide, a case is no failure: drawn neither green nor red.
    cases.replaceChildren(...(answer.cases ?? []).map((c) => element('li', { class: c.passed ? 'ok' : standing === 'undecided' ? 'undecided' : 'bad' },
      c.name ? `${c.name}: ` : null, caseSentence(c, translate),
      element('details', { class: 'ca-course-tech' },
        element('summary', { text: translate('course.engine_detail') }),
        verdictBadge(c.verdict), ' ', engineWords(c.statement ?? '')))));
    rules.replaceChildren(...(answer.constraints ?? []).map((r) => element('li', { class: r.holds ? 'ok' : 'bad', 'data-rule': r.rule ?? '' },
      r.holds ? '✓ ' : '✗ ', renderInline(r.text))));
    const shown = answer.estimate?.figures;
    figures.hidden = !shown;
    figures.textContent = shown ?? '';
    pointer.hidden = true;
    if (state.whyOpen) drawWhy(answer);
    refreshProgress();
  };

  async function check() {
    if (!state.lesson) return null;
    const lessonNow = state.lesson;
    checkButton.disabled = true;
    try {
      const program = text();
      const answer = await engine.courseCheck(lessonNow.id, program, locale);
      if (answer?.error) throw new Error(answer.error);
      store.countCheck(lessonNow.id, answer.passed === true);
      state.lastCheck = answer;
      state.lastText = program;
      drawCheck(answer);
      if (answer.passed === true) setStatus(translate('course.passed_status', { title: lessonNow.title ?? '' }), 'ok');
      else {
        const [key, tone] = STATUS[checkStanding(answer)];
        setStatus(translate(key), tone);
      }
      return answer;
    } catch (error) {
      setStatus(messageOf(error), 'bad');
      return null;
    } finally {
      checkButton.disabled = false;
    }
  }

  // The remembered check when it was made for the editor's present text, else a new one.
  const currentCheck = async () => (state.lastCheck && state.lastText === text() ? state.lastCheck : check());

  function drawWhy(answer) {
    const found = answer.what_went_wrong ?? [];
    const parts = [element('h4', { text: translate('course.why') })];
    if (found.length) {
      // A distribution is said as the case line says it, so the two lines read alike.
      const said = (w) => (w.kind === 'distribution' ? distributionFinding(answer, w, translate) ?? w.text : w.text);
      parts.push(element('ul', {}, found.map((w) => element('li', { class: `ca-course-w-${w.kind ?? ''}` },
        renderInline(said(w)), w.engine ? element('span', { class: 'ca-course-engine' }, ` ${translate('course.engine_says')} `, engineWords(w.engine)) : null))));
    } else {
      parts.push(element('p', { class: 'ca-note', text: translate('course.nothing_wrong') }));
    }
    if (answer.pointer && answer.passed !== true) {
      parts.push(element('p', { class: 'ca-note' }, `${translate('course.where_to_look')} `, renderInline(answer.pointer)));
    }
    wrong.replaceChildren(...parts);
    wrong.hidden = false;
  }

  async function showWhy() {
    if (!state.lesson) return;
    const answer = await currentCheck();
    if (!answer) return;
    state.whyOpen = true;
    drawWhy(answer);
  }

  async function hint() {
    if (!state.lesson) return;
    const lessonNow = state.lesson;
    const all = lessonNow.hints ?? [];
    const had = store.entry(lessonNow.id).hints;
    const level = Math.max(1, Math.min(had + 1, all.length));
    try {
      const answer = await engine.courseHint(lessonNow.id, text(), level, locale);
      if (answer?.error) throw new Error(answer.error);
      if (answer.level > had) {
        store.setHints(lessonNow.id, answer.level);
        hints.append(hintItem(answer.label ?? '', answer.hint ?? ''));
      }
      if (answer.pointer && answer.passed !== true) {
        pointer.replaceChildren(`${translate('course.where_to_look')} `, ...renderInline(answer.pointer));
        pointer.hidden = false;
      } else {
        pointer.hidden = true;
      }
      hintButton.textContent = translate(answer.more ? 'course.hint' : 'course.no_more_hints');
    } catch (error) {
      setStatus(messageOf(error), 'bad');
    }
  }

  async function ask() {
    if (!state.lesson) return;
    const lessonNow = state.lesson;
    const answer = await currentCheck();
    if (!answer) return;
    asked.hidden = false;
    if (!assistant?.available) {
      asked.replaceChildren(element('p', { class: 'ca-note', text: translate('course.ask_needs_model') }));
      return;
    }
    asked.replaceChildren(element('p', { class: 'ca-note', text: translate('course.asking') }));
    try {
      const question = hintQuestion({
        title: lessonNow.title ?? '', task: lessonNow.task ?? '', requirements: lessonNow.requirements ?? [],
        statement: answer.statement ?? '', wrong: answer.what_went_wrong ?? [], locale,
      });
      const reply = await assistantHint({
        assistant, question, starter: lessonNow.starter ?? '',
        checkProgram: async (program) => engine.courseCheck(lessonNow.id, program, locale),
      });
      const parts = [element('h4', { text: translate('course.assistant_says') })];
      if (reply.text) parts.push(element('p', {}, renderInline(reply.text)));
      if (reply.held) {
        parts.push(element('p', { class: 'ca-note', id: 'ca-course-held',
          text: translate(reply.held === 'solution' ? 'course.held_solution' : 'course.held_code') }));
      }
      asked.replaceChildren(...parts);
    } catch (error) {
      asked.replaceChildren(element('p', { class: 'ca-note bad', text: translate('course.ask_failed', { error: messageOf(error) }) }));
    }
  }

  function loadStarter() {
    if (!state.lesson) return;
    const lessonNow = state.lesson;
    if (!load(String(lessonNow.starter ?? ''), lessonNow)) return;
    clearResult();
    setStatus(translate('course.starter_loaded', { title: lessonNow.title ?? '' }), 'ok');
  }

  function resetClicked() {
    if (state.resetTimer === null) {
      reset.textContent = translate('course.reset_confirm');
      state.resetTimer = setTimeout(() => { state.resetTimer = null; reset.textContent = translate('course.reset'); }, RESET_LAPSE_MS);
      return;
    }
    clearTimeout(state.resetTimer);
    state.resetTimer = null;
    reset.textContent = translate('course.reset');
    store.reset();
    const shown = state.lesson?.id;
    const done = shown ? show(shown) : Promise.resolve();
    done.then(() => { refreshProgress(); setStatus(translate('course.reset_done'), 'ok'); });
  }

  refreshProgress();
  return { node, button: openButton, open, show, check, store, current: () => state.lesson, has: (id) => lessonIds().includes(id),
    title: (id) => (state.course?.units ?? []).flatMap((u) => u.lessons ?? []).find((l) => l.id === id)?.title ?? null };
}

// Whether the page address asks for the course, and the lesson it names: #course=bell.
export function courseFromAddress(hash) {
  const textOf = String(hash ?? '').replace(/^#/, '');
  try {
    const params = new URLSearchParams(textOf);
    if (!params.has('course')) return null;
    return { lesson: params.get('course') || null };
  } catch {
    return null;
  }
}
