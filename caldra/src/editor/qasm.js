// OpenQASM for the editor: the word lists, the standard gate table (its order is the order of
// the completion list), and `qasmLanguage`, a stream language whose one piece of state is
// whether a block comment is open. `qasmToken` consumes one token of a line and answers its
// class (null for white space and stray characters).
import { StreamLanguage } from '@codemirror/language';

export const KEYWORDS = [
  'OPENQASM', 'include', 'qubit', 'bit', 'qreg', 'creg', 'gate', 'measure', 'reset', 'barrier', 'if', 'else',
  'for', 'while', 'in', 'let', 'const', 'input', 'output', 'def', 'return', 'ctrl', 'negctrl', 'inv', 'pow',
  'box', 'delay', 'opaque', 'U', 'CX',
];
export const TYPE_NAMES = ['qubit', 'bit', 'qreg', 'creg', 'int', 'uint', 'float', 'angle', 'bool', 'complex'];
export const CONSTANTS = ['pi', 'tau', 'euler', 'π', 'τ'];
// Completion offers the ASCII spellings only.
export const OFFERED_CONSTANTS = CONSTANTS.slice(0, 3);
export const FUNCTIONS = ['sin', 'cos', 'tan', 'exp', 'ln', 'sqrt', 'arcsin', 'arccos', 'arctan'];
// Coloured as gates, never offered.
export const GATE_ALIASES = ['cnot', 'toffoli', 'fredkin', 'phase', 'cphase', 'cu1', 'cu3'];

// [name, angle parameters, qubits]
export const gateTable = [
  ['id', 0, 1], ['x', 0, 1], ['y', 0, 1], ['z', 0, 1], ['h', 0, 1], ['s', 0, 1], ['sdg', 0, 1], ['t', 0, 1],
  ['tdg', 0, 1], ['sx', 0, 1], ['sxdg', 0, 1],
  ['rx', 1, 1], ['ry', 1, 1], ['rz', 1, 1], ['p', 1, 1], ['u', 3, 1], ['u1', 1, 1], ['u2', 2, 1], ['u3', 3, 1],
  ['cx', 0, 2], ['cy', 0, 2], ['cz', 0, 2], ['ch', 0, 2],
  ['cp', 1, 2], ['crx', 1, 2], ['cry', 1, 2], ['crz', 1, 2], ['cu', 4, 2], ['swap', 0, 2], ['iswap', 0, 2],
  ['rxx', 1, 2], ['ryy', 1, 2], ['rzz', 1, 2], ['ccx', 0, 3], ['ccz', 0, 3], ['cswap', 0, 3],
].map(([name, angles, qubits]) => ({ name, angles, qubits }));

const types = new Set(TYPE_NAMES);
const keywords = new Set(KEYWORDS);
const constants = new Set(CONSTANTS);
const functions = new Set(FUNCTIONS);
const gates = new Set([...gateTable.map((g) => g.name), ...GATE_ALIASES]);

const NUMBER = /^(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?(?:ns|us|µs|ms|s|dt|im)?/;
const IDENTIFIER = /^[A-Za-z_$πτ][A-Za-z0-9_$]*/;
const OPERATOR = /^(?:->|==|!=|<=|>=|&&|\|\||<<|>>|\*\*|[+\-*/%^=<>!~&|@])/;

export function wordClass(word) {
  if (types.has(word)) return 'typeName';
  if (keywords.has(word)) return 'keyword';
  if (constants.has(word)) return 'atom';
  if (functions.has(word)) return 'builtin';
  if (gates.has(word)) return 'variableName.function';
  return 'variableName';
}

export function qasmToken(stream, state) {
  if (state.inComment) {
    const end = stream.string.indexOf('*/', stream.pos);
    if (end >= 0) {
      stream.pos = end + 2;
      state.inComment = false;
    } else {
      stream.skipToEnd();
    }
    return 'comment';
  }
  if (stream.eatSpace()) return null;
  if (stream.match('//')) {
    stream.skipToEnd();
    return 'comment';
  }
  if (stream.match('/*')) {
    state.inComment = true;
    return 'comment';
  }
  if (stream.peek() === '"') {
    stream.next();
    const close = stream.string.indexOf('"', stream.pos);
    if (close >= 0) stream.pos = close + 1;
    else stream.skipToEnd();
    return 'string';
  }
  if (stream.match(NUMBER)) return 'number';
  const word = stream.match(IDENTIFIER);
  if (word) return wordClass(word[0]);
  if (stream.match(OPERATOR)) return 'operator';
  stream.next();
  return null;
}

export const qasmLanguage = StreamLanguage.define({
  name: 'openqasm',
  startState: () => ({ inComment: false }),
  copyState: (state) => ({ inComment: state.inComment }),
  token: qasmToken,
  languageData: { commentTokens: { line: '//', block: { open: '/*', close: '*/' } } },
});
