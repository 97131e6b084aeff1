// What Alternatives and the Workbench get of the assistant: its model while one is connected
// (named as the panel names it), else null, so each panel says that it needs one.
export function connectedModel(assistant) {
  if (!assistant?.connected()) return null;
  const agent = () => assistant.agent();
  return {
    name: assistant.modelName() || 'the model',
    improve: (program, n) => agent().improve(program, n),
    explore: (program, aim, n) => agent().explore(program, aim, n),
    propose: (spec, found, n) => agent().propose(spec, found, n),
  };
}
