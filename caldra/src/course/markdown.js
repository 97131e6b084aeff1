// The lesson text's small Markdown: blocks (fenced code, headings, lists, paragraphs) and, inside
// them, bold, code and emphasis. Every text goes in as text: no HTML of the lesson is read.
import { element } from '../element.js';

// Each mark: its delimiter, its element, and whether the text may start right after it.
const INLINE_MARKS = [
  { mark: '**', tag: 'strong', opens: () => true },
  { mark: '`', tag: 'code', opens: () => true },
  { mark: '*', tag: 'em', opens: (next) => next !== undefined && next !== '*' && !/\s/.test(next) },
];

// The inline nodes of one line: "**bold**", "`code`", "*emphasis*"; the rest plain text.
export function renderInline(text) {
  const nodes = [];
  const source = String(text ?? '');
  let plain = '';
  const flush = () => { if (plain) nodes.push(plain); plain = ''; };
  let i = 0;
  while (i < source.length) {
    const from = i;
    for (const { mark, tag, opens } of INLINE_MARKS) {
      if (!source.startsWith(mark, i) || !opens(source[i + mark.length])) continue;
      const end = source.indexOf(mark, i + mark.length);
      if (end <= i + mark.length) continue;
      flush();
      nodes.push(element(tag, { text: source.slice(i + mark.length, end) }));
      i = end + mark.length;
      break;
    }
    if (i !== from) continue;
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
