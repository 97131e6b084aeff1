// The instructions a language model is given to answer in the answer language: its rules, the
// catalogue line by line, and one whole example answer. Built afresh from constants each time.
#include "answer/eval.hpp"

namespace vop::answer {

namespace {

// Joins fixed text with lines generated from the catalogue, so an entry that answer_views() or
// answer_calls() gives reaches the prompt without an edit here. Both lists pass through
// prompt_signature, which asks prompt_words how to describe each argument. The rules are written
// by hand and end in the "Views:" heading, so the list of views has to follow them directly.
constexpr std::string_view answer_rules =
    "Answer in the answer view layer. Its rules:\n"
    "- One statement a line: `name = Expression`. Never break a statement across lines, and never nest a view inside "
    "another; give each view its own statement and list the names.\n"
    "- The program goes in a fenced block that names it on the opening line: ```qasm NAME, then OpenQASM 3, then ``` "
    "alone on its own line.\n"
    "- `root = Answer([...])` comes first and lists the views by name, in order.\n"
    "- Every name the answer uses (in the root, in a view, in a call, in a seal) is declared in it, by a statement or by "
    "a program's fence, and a statement's name is never a program's.\n"
    "- Each argument is the kind its signature below gives: a view of a program takes the program's name "
    "(`Circuit(bell)`), and a view of the engine's answer takes the call that gives it "
    "(`Histogram(@Sample(bell, 1000))`).\n"
    "- A view's numbers come from an engine call written with `@`: never write a count, a probability, an expectation "
    "value or any other figure yourself. Literal numbers appear only as a call's parameters (shots, a seed, a qubit, a "
    "tolerance, \u03b5, a budget) and in a distribution an intent states.\n"
    "- An intent is a distribution of the measured bits as {\"00\": 0.5, \"11\": 0.5} (the highest bit first), the name "
    "of a program it must equal, or {\"prepares\": NAME}.\n"
    "- Arguments go by position, in the order below, never as `name=value`; null leaves out an optional one. Noise that "
    "two calls run under can be declared once, `noise = {\"readout\": 0.02}`, and passed by its name. A later "
    "declaration of a name replaces an earlier one.\n"
    "\n"
    "Views:\n";

// Follows the rules above it: root comes first, its five names are declared below in the same
// order, and bell is declared by its fence. The same text is handed out by example_answer(), so an
// edit here changes both.
constexpr std::string_view example_text =
    "root = Answer([note, circuit, counts, check, seal])\n"
    "note = Text(\"A Bell pair: q0 in superposition, copied onto q1.\")\n"
    "```qasm bell\n"
    "OPENQASM 3.0;\n"
    "qubit[2] q;\n"
    "bit[2] c;\n"
    "h q[0];\n"
    "cx q[0], q[1];\n"
    "c = measure q;\n"
    "```\n"
    "circuit = Circuit(bell)\n"
    "counts = Histogram(@Sample(bell, 1000))\n"
    "check = Verdict(@Check(bell, {\"00\": 0.5, \"11\": 0.5}))\n"
    "seal = Receipt(@Seal([bell, counts, check]))\n";

// These four kinds get a wording that shows the shape to write; any other kind falls back to
// kind_text.
std::string prompt_words(const Param& param) {
    switch (param.kind) {
    case ArgKind::intent: return "an intent";
    case ArgKind::noise: return "noise as {\"readout\": 0.02}";
    case ArgKind::seal_list: return "a list of names";
    case ArgKind::view_list: return "a list of view names";
    default: return kind_text(param);
    }
}

}  // namespace

std::string_view example_answer() { return example_text; }

std::string prompt_signature(const CatalogueEntry& entry) {
    std::string out(entry.name);
    out += "(";
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const Param& param = entry.params[i];
        if (i > 0) out += ", ";
        out += param.name;
        // The mark goes on the name, before the colon: an entry X with a required noise argument a
        // and an optional intent b reads X(a: noise as {"readout": 0.02}, b?: an intent).
        if (!param.required) out += "?";
        out += ": " + prompt_words(param);
    }
    out += ")";
    return out;
}

std::string answer_prompt() {
    std::string out(answer_rules);
    for (const CatalogueEntry& entry : answer_views()) {
        out += "- " + prompt_signature(entry) + ": " + std::string(entry.description) + "\n";
    }
    out += "\nEngine calls:\n";
    for (const CatalogueEntry& entry : answer_calls()) {
        // The @ is added here because prompt_signature writes the bare catalogue name for views
        // and calls alike.
        out += "- @" + prompt_signature(entry) + ": " + std::string(entry.description) + "\n";
    }
    out += "\nA whole answer:\n\n";
    out += example_text;
    return out;
}

}  // namespace vop::answer
