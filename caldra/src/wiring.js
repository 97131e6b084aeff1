// What the page's main function gives each panel, as data: the engine it receives ("engine" the
// local engine with the generator inputs applied, "raw" the local engine itself) and the names
// of its other inputs. `wired` checks a panel's options against its row before the panel is
// built, so a panel left without an input fails at once, naming it, instead of lacking a part.
export const PANEL_INPUTS = {
  course: { engine: 'raw', given: ['text', 'load', 'assistant', 'setStatus', 'storage', 'locale'] },
  device: { engine: 'raw', given: ['changed', 'say', 'desktop', 'storage'] },
  visualEdit: { engine: 'engine', given: ['text', 'apply', 'status'] },
  lenses: { engine: 'engine', given: ['circuit', 'editor', 'propose', 'setStatus'] },
  circuit: { engine: 'engine', given: ['text', 'inputs', 'setStatus'] },
  alternatives: { engine: 'engine', given: ['draft', 'model', 'apply', 'check', 'found', 'taste', 'paused', 'features', 'onChoice'] },
  workbench: { engine: 'raw', given: ['draft', 'model', 'apply', 'found', 'taste', 'paused', 'features', 'onChoice', 'save'] },
  versions: { engine: 'raw', given: ['text', 'setText', 'inputs', 'rules', 'reviewHost', 'lock', 'onHands', 'save', 'setStatus', 'editNote', 'onRender'] },
  convergence: { engine: 'raw', given: ['history', 'inputs', 'organic'] },
  study: { engine: 'raw', given: ['log', 'flags', 'history', 'inputs', 'signer', 'save', 'organic', 'features'] },
  landscape: { engine: 'engine', given: [] },
  pulse: { engine: 'engine', given: ['source', 'load'] },
  assistant: { engine: 'engine', given: ['editorText', 'jobRequest', 'lastJob', 'offer', 'record', 'save', 'locks', 'asks', 'organic'] },
};

const wrapped = (engine) => Boolean(engine) && 'instance' in engine;

// The options, once they hold every input of the panel's row and the engine it is to receive.
export function wired(panel, options) {
  const row = PANEL_INPUTS[panel];
  if (!row) throw new Error(`the page has no wiring for the panel ${panel}`);
  const missing = row.given.filter((name) => options?.[name] === undefined || options[name] === null);
  if (!options?.engine) missing.unshift('engine');
  else if (wrapped(options.engine) !== (row.engine === 'engine')) {
    missing.unshift(row.engine === 'engine' ? 'the engine with the generator inputs' : 'the engine without the generator inputs');
  }
  if (missing.length) throw new Error(`the ${panel} panel is not given ${missing.join(', ')}`);
  return options;
}
