// The Answer views panel: an answer pasted and drawn, or asked of the model and drawn as it
// streams in; then taken, set aside, or saved with its receipt marker.
import { element } from '../element.js';
import { AnswerStreamView } from './stream_view.js';
import { answerRecordFields } from './record.js';

const PLACEHOLDER = 'root = Answer([bell, counts])\n```qasm bell\n…\n```\ncounts = Histogram(@Sample(bell, 1000))';
const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

// `options`: editorText(), modelClient() (or null when none is set), modelName(), save(name,
// text, type), and the correctness record.
export function answersPanel(engine, options) {
  const { editorText, modelClient, modelName = () => '', save, record } = options;
  let question = null;
  let model = null;
  const status = element('p', { class: 'ca-note', id: 'ca-av-status' });
  const after = element('div', { class: 'ca-actions', id: 'ca-av-after', hidden: true });
  const view = new AnswerStreamView(engine, (end) => finished(end));
  const input = element('textarea', {
    class: 'ca-input ca-av-input', id: 'ca-av-input', rows: 6, spellcheck: 'false',
    'aria-label': 'An answer in the answer view layer', placeholder: PLACEHOLDER,
  });
  const ask = element('input', {
    class: 'ca-input', id: 'ca-av-q', placeholder: 'Ask the model for an answer about this program…', 'aria-label': 'Ask the model for an answer',
  });

  const start = () => {
    view.reset();
    after.hidden = true;
    after.replaceChildren();
  };

  async function finished({ answer, text, values }) {
    if (!answer || answer.error) return;
    const n = (answer.statements ?? []).length;
    const warnings = answer.warnings ?? 0;
    status.textContent = `${n} statements; ${plural(answer.errors ?? 0, 'error')}${warnings ? ` and ${plural(warnings, 'note')}` : ''}.`;
    const index = await record?.record({ ...answerRecordFields(answer, values), task: question, model }).catch(() => undefined);
    const decide = (decision, said) => () => { if (index !== undefined) record.decide(index, decision); status.textContent = said; };
    const buttons = [
      element('button', { class: 'ca-btn ca-small', id: 'ca-av-accept', type: 'button', text: 'Take it', onclick: decide('accepted', 'Taken.') }),
      element('button', { class: 'ca-btn ca-small', id: 'ca-av-reject', type: 'button', text: 'Not this', onclick: decide('rejected', 'Set aside.') }),
    ];
    const seal = (answer.statements ?? []).find((s) => s.view === 'Receipt' && values.get(s.name)?.ok);
    if (seal) {
      buttons.push(element('button', {
        class: 'ca-btn ca-small', id: 'ca-av-store', type: 'button', text: 'Save with its receipt',
        onclick: async () => {
          try {
            const marker = await engine.answer('marker', { statement: seal.name, sealed: values.get(seal.name).value });
            if (marker?.error) throw new Error(marker.error);
            const body = `${text.replace(/\n*$/, '')}\n${marker.marker}\n`;
            const where = await save('answer.vqa', body, 'text/plain');
            status.textContent = `Saved ${where || 'answer.vqa'}, with its receipt marker.`;
          } catch (error) {
            status.textContent = `Not saved: ${error?.message ?? error}`;
          }
        },
      }));
    }
    after.replaceChildren(...buttons);
    after.hidden = false;
  }

  async function draw() {
    start();
    question = null;
    model = null;
    status.textContent = 'Drawing as it arrives…';
    const lines = input.value.split('\n');
    for (let i = 0; i < lines.length; i += 1) await view.feed(i + 1 < lines.length ? `${lines[i]}\n` : lines[i]);
    await view.end();
  }

  async function askModel() {
    const typed = ask.value.trim();
    if (!typed) return;
    start();
    question = typed;
    model = modelName() || null;
    status.textContent = 'Asking the model…';
    try {
      const rules = await engine.answer('prompt', {});
      const client = modelClient();
      const body = { temperature: 0, messages: [
        { role: 'system', content: `${rules.prompt ?? ''}\nWrite only the answer, in the layer; prose goes in Text views.` },
        { role: 'user', content: `${typed}\n\n(The program in the editor:)\n\`\`\`qasm\n${editorText()}\`\`\`` },
      ] };
      if (client.name) body.model = client.name;
      await client.stream(body, (piece) => view.feed(piece));
      await view.end();
    } catch (error) {
      status.textContent = `The model could not answer: ${error.message}`;
    }
  }

  const node = element('details', { class: 'ca-pane ca-answers', id: 'ca-answers', lang: 'en' },
    element('summary', { text: 'Answer views' }),
    element('p', { class: 'ca-note', text: 'An answer in the answer view layer: the program, and views whose numbers come from engine calls written with @. Each view is drawn as its statement arrives, its call carried out by the engine here; a number the model wrote in a view is refused with its code.' }),
    element('div', { class: 'ca-row' }, ask, element('button', { class: 'ca-btn', id: 'ca-av-ask', type: 'button', text: 'Ask the model', onclick: askModel })),
    input,
    element('div', { class: 'ca-actions' }, element('button', { class: 'ca-btn', id: 'ca-av-draw', type: 'button', text: 'Draw', onclick: draw })),
    status, view.node, after);
  return { node, view, draw, askModel };
}
