// The converge area's texts in en.
export default {
  "_meta": {
    "locale": "en",
    "area": "converge",
    "translation": "source"
  },
  "converge.converging": "Converging: {why}.",
  "converge.latest": "Your latest version is {distance} from the model’s proposals in how it is built.",
  "converge.own_one": "On your own: {n} version, {distance} from them{rest}.",
  "converge.own_many": "On your own: {n} versions, {distance} from them{rest}.",
  "converge.own_rest": "; the rest {distance}",
  "converge.try_own": "Try a while on your own: the assistant then only asks.",
  "converge.chip": "on your own",
  "converge.title": "Your own way",
  "converge.end": "End: let the assistant propose again",
  "converge.start": "Explore on my own for a while",
  "converge.end_title": "The assistant, Alternatives and the Workbench may ask the model again",
  "converge.start_title": "The assistant only asks; Alternatives and the Workbench do not ask the model; your versions are noted as made on your own",
  "converge.why_share": "{share}% of the program’s gates are a model’s",
  "converge.why_closer": "the last {n} versions came {step} closer to the model’s proposals each",
  "converge.why_none": "no version of yours follows a model’s proposal yet",
  "converge.why_holding": "holding its own: not moving toward the model’s proposals",
  "converge.reason": "{why}."
};
