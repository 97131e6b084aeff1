// The generators area's texts in en.
export default {
  "_meta": {
    "locale": "en",
    "area": "generators",
    "translation": "source"
  },
  "generators.inputs": "The generator’s inputs",
  "generators.read_at": "A generator, read at",
  "generators.one_circuit": "one circuit of its family; the Workbench checks it at every size.",
  "generators.value_of": "the value of {name}"
};
