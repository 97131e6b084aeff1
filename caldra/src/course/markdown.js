// The lesson text's small Markdown: blocks (fenced code, headings, lists, paragraphs) and, inside
// them, bold, code and emphasis. Every text goes in as text: no HTML of the lesson is read.
import { element } from '../element.js';

// The inline nodes of one line: "**bold**", "`code`", "*emphasis*"; the rest plain text.
export function renderInline(text) {
  const nodes = [];
  const source = String(text ?? '');
  let plain = '';
  const flush = () => { if (plain) nodes.push(plain); plain = ''; };
  let i = 0;
  while (i < source.length) {
    if (source.startsWith('**', i)) {
      const end = source.indexOf('**', i + 2);
      if (end > i + 2) {
        flush();
        nodes.push(element('strong', { text: source.slice(i + 2, end) }));
        i = end + 2;
        continue;
      }
    }
    if (source[i] === '`') {
      const end = source.indexOf('`', i + 1);
      if (end > i + 1) {
        flush();
        nodes.push(element('code', { text: source.slice(i + 1, end) }));
        i = end + 1;
        continue;
      }
    }
    if (source[i] === '*' && source[i + 1] !== undefined && !/\s/.test(source[i + 1]) && source[i + 1] !== '*') {
      const end = source.indexOf('*', i + 1);
      if (end > i + 1 && end - i + 1 > 2) {
        flush();
        nodes.push(element('em', { text: source.slice(i + 1, end) }));
        i = end + 1;
        continue;
      }
    }
    plain += source[i];
    i += 1;
  }
  flush();
  return nodes;
}

const LIST_ITEM = /^\s*([-*]|\d+\.)\s+(.*)$/;
const HEADING = /^(#{1,4})\s+(.*)$/;

// The block elements of a lesson text, in order.
export function renderBlocks(text) {
  const lines = String(text ?? '').replace(/<!--[\s\S]*?-->/g, '').split('\n');
  const blocks = [];
  let paragraph = [];
  let list = null;
  let listOrdered = false;
  let lastItem = null;
  let lastItemText = '';
  const endParagraph = () => {
    if (paragraph.length) blocks.push(element('p', {}, renderInline(paragraph.join(' '))));
    paragraph = [];
  };
  const endList = () => { list = null; lastItem = null; };
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (line.startsWith('```')) {
      endParagraph();
      endList();
      const lang = line.slice(3).trim().split(/\s+/)[0] || 'text';
      const code = [];
      i += 1;
      while (i < lines.length && !lines[i].startsWith('```')) { code.push(lines[i]); i += 1; }
      blocks.push(element('pre', { class: 'ca-code', 'data-lang': lang }, element('code', { text: code.join('\n') })));
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      endParagraph();
      endList();
      blocks.push(element(`h${heading[1].length + 2}`, {}, renderInline(heading[2])));
      continue;
    }
    const item = LIST_ITEM.exec(line);
    if (item) {
      endParagraph();
      const ordered = /^\d/.test(item[1]);
      if (!list || listOrdered !== ordered) {
        list = element(ordered ? 'ol' : 'ul');
        listOrdered = ordered;
        blocks.push(list);
      }
      lastItemText = item[2];
      lastItem = element('li', {}, renderInline(lastItemText));
      list.append(lastItem);
      continue;
    }
    if (line.trim() === '') {
      endParagraph();
      endList();
      continue;
    }
    if (list && lastItem && /^ {2,}/.test(line)) {
      lastItemText += ` ${line.trim()}`;
      lastItem.replaceChildren(...renderInline(lastItemText));
      continue;
    }
    endList();
    paragraph.push(line.trim());
  }
  endParagraph();
  return blocks;
}
