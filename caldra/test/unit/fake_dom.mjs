// A few lines of DOM for the pure view builders: elements with attributes, classes, listeners,
// children and text, installed as globalThis.document.
class FakeText {
  constructor(text) { this.textContent = text; }
}

class FakeElement {
  constructor(tag) {
    this.tagName = tag.toUpperCase();
    this.attributes = new Map();
    this.childNodes = [];
    this.listeners = {};
    this.className = '';
    this.ownText = '';
  }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  hasAttribute(name) { return this.attributes.has(name); }
  addEventListener(type, listener) { (this.listeners[type] ??= []).push(listener); }
  append(...nodes) { for (const n of nodes) this.childNodes.push(typeof n === 'string' ? new FakeText(n) : n); }
  get children() { return this.childNodes.filter((n) => n instanceof FakeElement); }
  get id() { return this.getAttribute('id') ?? ''; }
  set textContent(text) { this.childNodes = [new FakeText(String(text))]; }
  get textContent() { return this.childNodes.map((n) => n.textContent).join(''); }
}

export function installFakeDom() {
  globalThis.document = { createElement: (tag) => new FakeElement(tag) };
  return globalThis.document;
}
