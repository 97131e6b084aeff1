// The editor's looks: the highlight style of the OpenQASM token classes and the editor theme,
// both from the page's colour variables, so the dark and light themes need nothing here.
import { EditorView } from '@codemirror/view';
import { HighlightStyle } from '@codemirror/language';
import { tags } from '@lezer/highlight';

export const qasmHighlight = HighlightStyle.define([
  { tag: tags.keyword, color: 'var(--ca-kw)' },
  { tag: tags.typeName, color: 'var(--ca-type)' },
  { tag: tags.function(tags.variableName), color: 'var(--ca-gate)', fontWeight: '600' },
  { tag: [tags.number, tags.atom], color: 'var(--ca-num)' },
  { tag: tags.standard(tags.variableName), color: 'var(--ca-type)' },
  { tag: tags.string, color: 'var(--ca-str)' },
  { tag: tags.comment, color: 'var(--text-muted)', fontStyle: 'italic' },
  { tag: tags.operator, color: 'var(--text-secondary)' },
]);

const tint = (share) => `color-mix(in srgb, var(--accent) ${share}%, transparent)`;

export const editorTheme = EditorView.theme({
  '&': { height: '100%', fontSize: '13px', backgroundColor: 'var(--bg-base)', color: 'var(--text-primary)' },
  '.cm-content': { fontFamily: 'var(--font-mono)', caretColor: 'var(--accent)' },
  '.cm-scroller': { fontFamily: 'var(--font-mono)' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--accent)' },
  '.cm-gutters': { backgroundColor: 'var(--bg-surface)', color: 'var(--text-muted)', borderRight: '1px solid var(--border)' },
  '.cm-activeLine': { backgroundColor: tint(6) },
  '.cm-activeLineGutter': { backgroundColor: tint(10) },
  // Overrides CodeMirror's own selection colours, focused or not.
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionLayer .cm-selectionBackground, .cm-content ::selection': {
    backgroundColor: `${tint(25)} !important`,
  },
  '.cm-tooltip': { backgroundColor: 'var(--bg-elevated)', border: '1px solid var(--border-subtle)', color: 'var(--text-primary)' },
});
