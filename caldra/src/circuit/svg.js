// SVG built with DOM calls: `svgElement(tag, attributes, ...children)` sets every attribute
// (null, undefined and false are left out) and appends children, texts as text nodes. Numbers
// are written with at most two decimals so coordinates stay short and stable.
export const SVG_NS = 'http://www.w3.org/2000/svg';

export function coordinate(value) {
  return String(Math.round(value * 100) / 100);
}

export function svgElement(tag, attributes = {}, ...children) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const name in attributes) {
    const value = attributes[name];
    if (value === null || value === undefined || value === false) continue;
    node.setAttribute(name, typeof value === 'number' ? coordinate(value) : String(value));
  }
  for (const child of children.length === 1 && !Array.isArray(children[0]) ? children : children.flat()) {
    if (child === null || child === undefined) continue;
    if (typeof child === 'string' || typeof child === 'number') node.append(String(child));
    else node.append(child);
  }
  return node;
}
