// The update banner of the desktop: the desktop checks, downloads and verifies; the page only
// offers a waiting release and passes the user's choice on.
//
// new UpdateClient(call): call(name, args) answers a command's text (the bridge's invoke).
//   check() -> the `update_check` answer, or { error } when the call fails; keeps an "available"
//   one as the waiting update and forgets it on any other answer.
//   install() -> the `update_install` answer; fails with update.none_waiting when nothing waits,
//   and with the answer's error when it has one.
// offerText(answer) -> the offer, or '' when the answer offers nothing.
// updateBanner(client, status) -> { node (#ca-update, hidden until an offer), check() }
import { element } from './element.js';
import { translate } from './translate.js';

const failureOf = (error) => error?.message ?? String(error);

export class UpdateClient {
  constructor(call) {
    this.call = call;
    this.waiting = null;
  }

  async check() {
    let answer;
    try {
      answer = JSON.parse(await this.call('update_check', {}));
      if (!answer || typeof answer !== 'object') answer = { error: 'update_check gave no JSON object' };
    } catch (error) {
      answer = { error: failureOf(error) };
    }
    this.waiting = answer.state === 'available' ? answer : null;
    return answer;
  }

  async install() {
    if (!this.waiting) throw new Error(translate('update.none_waiting'));
    const answer = JSON.parse(await this.call('update_install', {}));
    if (answer?.error) throw new Error(String(answer.error));
    return answer;
  }
}

export function offerText(answer) {
  if (answer?.state !== 'available') return '';
  return translate('update.available', { version: String(answer.version ?? ''), current: String(answer.current ?? '') });
}

export function updateBanner(client, status = () => {}) {
  const text = element('span', { class: 'ca-update-text', id: 'ca-update-text' });
  const install = element('button', {
    type: 'button', id: 'ca-update-install', class: 'ca-btn ca-primary ca-small', text: translate('update.install'),
  });
  const later = element('button', { type: 'button', id: 'ca-update-later', class: 'ca-btn ca-small', text: translate('update.later') });
  const node = element('div', {
    class: 'ca-update', id: 'ca-update', role: 'region', 'aria-label': translate('update.label'), hidden: true,
  }, text, install, later);

  const enable = (on) => {
    install.disabled = !on;
    later.disabled = !on;
  };
  later.addEventListener('click', () => { node.hidden = true; });
  install.addEventListener('click', async () => {
    if (install.disabled) return;
    enable(false);
    text.textContent = translate('update.installing');
    try {
      await client.install();
    } catch (error) {
      // Said once; another try waits for the page's next opening.
      node.hidden = true;
      status(failureOf(error), 'bad');
    }
  });

  const check = async () => {
    const offer = offerText(await client.check());
    if (!offer) return;
    text.textContent = offer;
    enable(true);
    node.hidden = false;
  };
  return { node, check };
}
