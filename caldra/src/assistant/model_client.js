// The model server's client in two forms with one interface: the page's own HTTP requests, or
// the desktop shell's `chat` and `models` commands. `chat` gives the whole answer, `models` the
// ids the server offers, `stream` the answer piece by piece.
import { translate } from '../translate.js';

export const DEFAULT_ENDPOINT = 'http://127.0.0.1:8080/v1';

const withoutTrailingSlashes = (text) => String(text ?? '').replace(/\/+$/, '');

function failureOf(answer) {
  const error = answer?.error;
  if (error && typeof error === 'object' && error.message) return String(error.message);
  if (typeof error === 'string' && error) return error;
  return null;
}

// A server that answers with a body that is not a JSON object is up, but its answer does not
// read: that is said as such, apart from a server that cannot be reached.
function unreadable() {
  return Object.assign(new Error(translate('assistant.unreadable')), { unreadable: true });
}

function parsedAnswer(text) {
  try {
    const value = JSON.parse(text);
    if (value && typeof value === 'object' && !Array.isArray(value)) return value;
  } catch {
    // said below
  }
  throw unreadable();
}

function parsedOrEmpty(text) {
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' ? value : {};
  } catch {
    return {};
  }
}

// What the page takes from a model server, as the desktop's `chat` takes: an answer, and any one
// line of a streamed answer, of at most 10 MiB. A server past it fails the call, not the page.
export const ANSWER_LIMIT = 10 * 1024 * 1024;
const MIB = 1024 * 1024;
const tooLong = (what, limit) => new Error(`${what} is longer than ${limit / MIB} MiB`);

// Closes a body the page stops reading, so the server is not read further.
async function letGo(chunks) {
  try { await chunks?.return?.(); } catch { /* already closed */ }
}

// The chunks of a body: an async iterable as it stands, else a stream's reader as one.
function chunkIterator(chunks) {
  if (chunks?.[Symbol.asyncIterator]) return chunks[Symbol.asyncIterator]();
  if (typeof chunks?.getReader !== 'function') return null;
  const reader = chunks.getReader();
  return { next: () => reader.read(), return: async () => { await reader.cancel(); return { done: true }; } };
}

// Reads server-sent events from byte chunks; awaits `piece` with each delta's text and gives the
// whole text at the end of the body or at "[DONE]". Each chunk's text is searched for line feeds
// once, so a long line costs its length and not its length squared.
export async function readEventStream(chunks, piece, { limit = ANSWER_LIMIT } = {}) {
  const decoder = new TextDecoder('utf-8');
  let open = '';
  let whole = '';
  // One complete line; true at "[DONE]".
  const line = async (raw) => {
    const text = raw.trim();
    if (!text.startsWith('data:')) return false;
    const data = text.slice(5).trim();
    if (data === '[DONE]') return true;
    let event;
    try {
      event = JSON.parse(data);
    } catch {
      return false;
    }
    const content = event?.choices?.[0]?.delta?.content;
    if (typeof content === 'string' && content) {
      if (whole.length + content.length > limit) throw tooLong("the model's answer", limit);
      whole += content;
      await piece(content);
    }
    return false;
  };
  const take = async (text) => {
    let from = 0;
    let feed;
    while ((feed = text.indexOf('\n', from)) >= 0) {
      const raw = from === 0 ? open + text.slice(0, feed) : text.slice(from, feed);
      if (from === 0) open = '';
      from = feed + 1;
      if (await line(raw)) return true;
    }
    open = from === 0 ? open + text : text.slice(from);
    if (open.length > limit) throw tooLong('a line of the model\'s answer', limit);
    return false;
  };
  const iterator = chunkIterator(chunks);
  try {
    if (iterator) {
      for (;;) {
        const { done, value } = await iterator.next();
        if (done) break;
        if (await take(decoder.decode(value, { stream: true }))) return whole;
      }
    }
    await take(decoder.decode());
    return whole;
  } finally {
    await letGo(iterator);
  }
}

// A response body as text, failing past `limit` characters instead of holding all of it.
export async function cappedText(response, limit = ANSWER_LIMIT) {
  const iterator = chunkIterator(response?.body);
  if (!iterator) {
    const text = await response.text();
    if (text.length > limit) throw tooLong("the model server's answer", limit);
    return text;
  }
  const decoder = new TextDecoder('utf-8');
  const parts = [];
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await iterator.next();
      if (done) break;
      const part = decoder.decode(value, { stream: true });
      length += part.length;
      if (length > limit) throw tooLong("the model server's answer", limit);
      parts.push(part);
    }
    parts.push(decoder.decode());
    return parts.join('');
  } finally {
    await letGo(iterator);
  }
}

export class WebModelClient {
  constructor(endpoint, name = '', fetcher = globalThis.fetch) {
    this.endpoint = withoutTrailingSlashes(endpoint);
    this.name = name ?? '';
    this.fetcher = fetcher;
    // Set by the panel for each ask: its Stop aborts the request in flight.
    this.signal = null;
  }

  aborting() { return this.signal ? { signal: this.signal } : {}; }

  async chat(body) {
    const response = await this.fetcher(`${this.endpoint}/chat/completions`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body), ...this.aborting(),
    });
    const text = await cappedText(response);
    if (!response.ok) throw new Error(failureOf(parsedOrEmpty(text)) ?? translate('assistant.model_answered', { status: response.status }));
    return parsedAnswer(text);
  }

  async models() {
    const response = await this.fetcher(`${this.endpoint}/models`);
    const answer = parsedOrEmpty(await cappedText(response));
    if (!response.ok) throw new Error(translate('assistant.server_answered', { status: response.status }));
    return Array.isArray(answer.data) ? answer.data.map((m) => m.id) : [];
  }

  async stream(body, piece) {
    const response = await this.fetcher(`${this.endpoint}/chat/completions`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ ...body, stream: true }), ...this.aborting(),
    });
    if (!response.ok) {
      const answer = parsedOrEmpty(await cappedText(response));
      throw new Error(failureOf(answer) ?? `the model answered ${response.status}`);
    }
    return readEventStream(response.body, piece);
  }
}

export class DesktopModelClient {
  constructor(engine, endpoint, name = '') {
    this.engine = engine;
    this.endpoint = withoutTrailingSlashes(endpoint);
    this.name = name ?? '';
  }

  async chat(body) {
    const answer = parsedAnswer(await this.engine.chat(this.endpoint, JSON.stringify(body)));
    if (answer.error && !answer.choices) throw new Error(failureOf(answer) ?? String(answer.error));
    return answer;
  }

  async models() {
    const answer = parsedOrEmpty(await this.engine.models(this.endpoint));
    if (answer.error && !answer.data) throw new Error(failureOf(answer) ?? String(answer.error));
    return Array.isArray(answer.data) ? answer.data.map((m) => m.id) : [];
  }

  async stream(body, piece) {
    const answer = await this.chat(body);
    const text = answer?.choices?.[0]?.message?.content ?? '';
    await piece(text);
    return text;
  }
}

// The request body's members a caller sets, with `model` only when the client names one.
export function chatBody(client, members) {
  const body = {};
  if (client.name) body.model = client.name;
  return { ...body, ...members };
}
