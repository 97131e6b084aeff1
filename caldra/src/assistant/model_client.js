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

function parsedOrEmpty(text) {
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' ? value : {};
  } catch {
    return {};
  }
}

// Reads server-sent events from byte chunks; awaits `piece` with each delta's text and gives the
// whole text at the end of the body or at "[DONE]".
export async function readEventStream(chunks, piece) {
  const decoder = new TextDecoder('utf-8');
  let buffer = '';
  let whole = '';
  const lines = async () => {
    let feed;
    while ((feed = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, feed).trim();
      buffer = buffer.slice(feed + 1);
      if (!line.startsWith('data:')) continue;
      const data = line.slice(5).trim();
      if (data === '[DONE]') return true;
      let event;
      try {
        event = JSON.parse(data);
      } catch {
        continue;
      }
      const content = event?.choices?.[0]?.delta?.content;
      if (typeof content === 'string' && content) {
        whole += content;
        await piece(content);
      }
    }
    return false;
  };
  for await (const chunk of chunks) {
    buffer += decoder.decode(chunk, { stream: true });
    if (await lines()) return whole;
  }
  buffer += decoder.decode();
  return whole;
}

export class WebModelClient {
  constructor(endpoint, name = '', fetcher = globalThis.fetch) {
    this.endpoint = withoutTrailingSlashes(endpoint);
    this.name = name ?? '';
    this.fetcher = fetcher;
  }

  async chat(body) {
    const response = await this.fetcher(`${this.endpoint}/chat/completions`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
    });
    const answer = parsedOrEmpty(await response.text());
    if (!response.ok) throw new Error(failureOf(answer) ?? translate('assistant.model_answered', { status: response.status }));
    return answer;
  }

  async models() {
    const response = await this.fetcher(`${this.endpoint}/models`);
    const answer = parsedOrEmpty(await response.text());
    if (!response.ok) throw new Error(translate('assistant.server_answered', { status: response.status }));
    return Array.isArray(answer.data) ? answer.data.map((m) => m.id) : [];
  }

  async stream(body, piece) {
    const response = await this.fetcher(`${this.endpoint}/chat/completions`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ ...body, stream: true }),
    });
    if (!response.ok) {
      const answer = parsedOrEmpty(await response.text());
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
    const answer = parsedOrEmpty(await this.engine.chat(this.endpoint, JSON.stringify(body)));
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
