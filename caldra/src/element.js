// The page's element builder: a tag, attributes (class, text, on… listeners, true, values) and
// children. A style attribute is refused: the page's policy blocks them, so values go through
// element.style.setProperty instead.
export function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (name === 'style') throw new Error('element: a style attribute is blocked by the page\'s policy: set it with style.setProperty');
    if (name === 'class') node.className = value ?? '';
    else if (name === 'text') node.textContent = value ?? '';
    else if (name.startsWith('on') && typeof value === 'function') node.addEventListener(name.slice(2), value);
    else if (value === true) node.setAttribute(name, '');
    else if (value === false || value === null || value === undefined) continue;
    else node.setAttribute(name, String(value));
  }
  return appendContent(node, children);
}

// The node's children replaced by these, as `element` takes them: a null or undefined child is
// left out (the DOM's own replaceChildren would write it as the text "null").
export function replaceContent(node, ...children) {
  node.replaceChildren();
  return appendContent(node, children);
}

function appendContent(node, children) {
  for (const child of children.flat()) {
    if (child === null || child === undefined) continue;
    node.append(typeof child === 'string' || typeof child === 'number' ? String(child) : child);
  }
  return node;
}
