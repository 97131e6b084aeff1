// What the Course panel gets of the assistant: whether a model is connected, and a hint asked
// of it directly (nothing goes to the assistant's log), answered with the answer's text and
// proposals.
export function courseAssistant(connected, agent) {
  return {
    get available() { return Boolean(connected()); },
    hint(question) {
      return new Promise((resolve, reject) => {
        let answered = null;
        agent().ask(question, (event) => {
          if (event.type === 'answer') answered = { text: event.text, proposals: event.proposals };
        }).then(() => resolve(answered), reject);
      });
    },
  };
}
