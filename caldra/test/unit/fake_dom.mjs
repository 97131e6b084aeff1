// A few lines of DOM for the pure view builders: elements with attributes, classes, listeners,
// children and text, installed as globalThis.document. SVG elements (createElementNS), a classList,
// a style with custom properties and querySelector(All) for simple selectors (".a.b", "#id",
// "tag", "[name]", "[name=value]", and a comma between alternatives) are enough for the drawings.
class FakeText {
  constructor(text) { this.textContent = text; }
}

class FakeClassList {
  constructor(owner) { this.owner = owner; }
  names() { return (this.owner.getAttribute('class') ?? '').split(/\s+/).filter(Boolean); }
  write(names) { this.owner.setAttribute('class', names.join(' ')); }
  contains(name) { return this.names().includes(name); }
  add(...names) { this.write([...new Set([...this.names(), ...names])]); }
  remove(...names) { this.write(this.names().filter((n) => !names.includes(n))); }
  toggle(name, force) {
    const on = force === undefined ? !this.contains(name) : Boolean(force);
    if (on) this.add(name); else this.remove(name);
    return on;
  }
}

class FakeStyle {
  constructor() { this.values = new Map(); }
  setProperty(name, value) { this.values.set(name, String(value)); }
  getPropertyValue(name) { return this.values.get(name) ?? ''; }
  removeProperty(name) { this.values.delete(name); }
}

// One compound selector: a tag, an id, classes and attribute tests.
function parseCompound(text) {
  const part = { tag: null, id: null, classes: [], attrs: [] };
  const re = /([a-zA-Z][\w-]*)|#([\w-]+)|\.([\w-]+)|\[([\w-]+)(?:="?([^"\]]*)"?)?\]/g;
  let m;
  while ((m = re.exec(text))) {
    if (m[1]) part.tag = m[1].toUpperCase();
    else if (m[2]) part.id = m[2];
    else if (m[3]) part.classes.push(m[3]);
    else part.attrs.push([m[4], m[5]]);
  }
  return part;
}

function matches(node, part) {
  if (part.tag && node.tagName.toUpperCase() !== part.tag) return false;
  if (part.id && node.id !== part.id) return false;
  if (!part.classes.every((c) => node.classList.contains(c))) return false;
  return part.attrs.every(([name, value]) => node.hasAttribute(name) && (value === undefined || node.getAttribute(name) === value));
}

class FakeElement {
  constructor(tag, namespace = null) {
    this.tagName = namespace ? tag : tag.toUpperCase();
    this.namespaceURI = namespace;
    this.attributes = new Map();
    this.childNodes = [];
    this.listeners = {};
    this.ownText = '';
    this.classList = new FakeClassList(this);
    this.style = new FakeStyle();
    this.parentNode = null;
  }
  get className() { return this.getAttribute('class') ?? ''; }
  set className(value) { this.setAttribute('class', value); }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  hasAttribute(name) { return this.attributes.has(name); }
  removeAttribute(name) { this.attributes.delete(name); }
  toggleAttribute(name, force) {
    const on = force === undefined ? !this.hasAttribute(name) : Boolean(force);
    if (on) this.setAttribute(name, ''); else this.removeAttribute(name);
    return on;
  }
  get hidden() { return this.hasAttribute('hidden'); }
  set hidden(value) { this.toggleAttribute('hidden', Boolean(value)); }
  get disabled() { return this.hasAttribute('disabled'); }
  set disabled(value) { this.toggleAttribute('disabled', Boolean(value)); }
  get dataset() {
    const owner = this;
    return new Proxy({}, {
      get: (_t, key) => owner.getAttribute(`data-${String(key).replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`) ?? undefined,
      set: (_t, key, value) => { owner.setAttribute(`data-${String(key).replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`, value); return true; },
    });
  }
  addEventListener(type, listener) { (this.listeners[type] ??= []).push(listener); }
  dispatch(type, event = {}) { for (const listener of this.listeners[type] ?? []) listener({ target: this, ...event }); }
  append(...nodes) {
    for (const n of nodes) {
      const node = typeof n === 'string' ? new FakeText(n) : n;
      if (node instanceof FakeElement) node.parentNode = this;
      this.childNodes.push(node);
    }
  }
  replaceChildren(...nodes) { this.childNodes = []; this.append(...nodes); }
  insertBefore(node, before) {
    const at = this.childNodes.indexOf(before);
    if (node instanceof FakeElement) node.parentNode = this;
    if (at < 0) this.childNodes.push(node); else this.childNodes.splice(at, 0, node);
    return node;
  }
  remove() {
    if (!this.parentNode) return;
    this.parentNode.childNodes = this.parentNode.childNodes.filter((n) => n !== this);
    this.parentNode = null;
  }
  get firstChild() { return this.childNodes[0] ?? null; }
  get children() { return this.childNodes.filter((n) => n instanceof FakeElement); }
  get id() { return this.getAttribute('id') ?? ''; }
  set id(value) { this.setAttribute('id', value); }
  set textContent(text) { this.childNodes = [new FakeText(String(text))]; }
  get textContent() { return this.childNodes.map((n) => n.textContent).join(''); }
  *descendants() {
    for (const child of this.children) {
      yield child;
      yield* child.descendants();
    }
  }
  querySelectorAll(selector) {
    const parts = selector.split(',').map((s) => parseCompound(s.trim()));
    return [...this.descendants()].filter((node) => parts.some((part) => matches(node, part)));
  }
  querySelector(selector) { return this.querySelectorAll(selector)[0] ?? null; }
}

export function installFakeDom() {
  globalThis.document = {
    createElement: (tag) => new FakeElement(tag),
    createElementNS: (namespace, tag) => new FakeElement(tag, namespace),
    createTextNode: (text) => new FakeText(text),
  };
  return globalThis.document;
}
