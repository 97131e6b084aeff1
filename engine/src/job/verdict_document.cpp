/*
 * Builds the verdict on a program as a JSON document and sums it up in one sentence. A text is
 * read into a parsed record, the record goes into a skeleton document, the caller adds what ran
 * and how the intents fared, and the body writer derives level, rank, truth and sentence from
 * those members. The body writer therefore comes last, and has to run again after a change to the
 * members it reads. Lookups are tolerant: a missing member, or one of the wrong type, is passed
 * over rather than raising an exception.
 */
#include "job/verdict_document.hpp"

#include <algorithm>
#include <set>

#include "core/double_text.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/elab.hpp"

namespace vop::verdict {

namespace {

// A null pointer stands for both a non-object and a missing name, but a member that holds JSON
// null comes back as a valid pointer, so callers test the type too. The pointer leads into the
// object and is good only until that object is changed or destroyed.
const Json* verdict_document_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Gives an empty string for a missing or non-text member, so a record without "why" leaves a gap
// in the sentence but does not stop it.
std::string string_member(const Json& object, const char* name) {
    const Json* value = verdict_document_member(object, name);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// Returns a null pointer for a word outside the table; how_in_words then prints the word itself,
// so a new method still shows up before it has a phrase here.
const char* how_text(std::string_view how) {
    static const std::pair<const char*, const char*> table[] = {
        {"exact", "every basis state"},
        {"state", "the state from |0…0⟩"},
        {"shape", "their shapes"},
        {"proof", "a compile certified by proof"},
        {"approximate", "a compile certified within its bound"},
        {"tableau", "equal tableaus"},
        {"rewrites", "checked rewrites"},
        {"random", "random product states"},
        {"statevector", "the exact distribution, by the state vector"},
        {"density_matrix", "the exact distribution under the noise, by the density matrix"},
        {"chi_squared", "Pearson's chi-squared test of samples"},
        {"g_test", "the G-test of samples"},
    };
    for (const auto& [word, text] : table) {
        if (how == word) return text;
    }
    return nullptr;
}

// With u = 1 and n = 3 this reads "1 of 3 intents"; with a single intent the count is dropped.
std::string which_unchecked(std::size_t u, std::size_t n) {
    return n > 1 ? std::to_string(u) + " of " + std::to_string(n) + " intents" : "the intent";
}

}  // namespace

std::pair<Json, std::optional<qasm::Program>> write_parsed_member(std::string_view text) {
    auto program = qasm::qasm_front_end(text, {});
    // Just these two codes earn a second reading. Its outcome replaces the first, so if it also
    // refuses, the diagnostic reported below is the second one.
    if (!program && (program.diagnostic().code == "Q208" || program.diagnostic().code == "Q210")) {
        program = qasm::qasm_read_with_diagnostics(text, {});
    }
    if (!program) {
        Json parsed = qasm::write_diagnostics(program.diagnostic());
        parsed["ok"] = false;
        parsed["text"] = qasm::diagnostic_text(program.diagnostic());
        return {std::move(parsed), std::nullopt};
    }
    Json parsed = Json::object();
    parsed["ok"] = true;
    Json diagnostics = Json::array();
    // Warnings are copied into the record before the program is moved out in the return below.
    for (const qasm::Diagnostic& warning : program->warnings) diagnostics.push_back(qasm::write_diagnostics(warning));
    parsed["diagnostics"] = std::move(diagnostics);
    return {std::move(parsed), std::move(program).value()};
}

Json write_verdict_document(Json parsed) {
    // An ordered object keeps members where they were first inserted, so the nulls reserve places
    // and later assignments do not reorder them. "refusal" has no place here; a caller that adds
    // it gets it after "repairs".
    Json out = Json::object();
    out["schema"] = verdict_schema;
    out["level"] = nullptr;
    out["rank"] = nullptr;
    out["holds"] = nullptr;
    out["statement"] = nullptr;
    out["parsed"] = std::move(parsed);
    out["executed"] = nullptr;
    out["intent"] = Json::array();
    out["critique"] = Json::array();
    out["repairs"] = Json::array();
    return out;
}

std::string describe_executed(const Json& document) {
    const Json* executed = verdict_document_member(document, "executed");
    // An empty object stands in when "executed" is missing, so the lookups below need no separate
    // case; a null "executed" also yields nothing from them.
    const Json empty = Json::object();
    const Json& e = executed != nullptr ? *executed : empty;
    const Json* method = verdict_document_member(e, "method");
    const Json* accuracy = verdict_document_member(e, "accuracy");
    // A job written by hand may name neither: say so rather than print placeholders.
    std::string out = method != nullptr && method->is_string() ? method->get<std::string>() : "a method the job does not name";
    if (accuracy != nullptr && accuracy->is_string()) out += " (" + accuracy->get<std::string>() + ")";
    // A method "statevector" with accuracy "exact" gives "statevector (exact)"; a numeric distance
    // adds the compile clause after it.
    if (const Json* distance = verdict_document_member(e, "compiled_distance"); distance != nullptr && distance->is_number()) {
        out += ", compiled first to within " + double_plain_text(distance->get<double>()) + " of the program";
    }
    return out;
}

std::vector<std::string> how_in_words(const Json& records) {
    std::vector<std::string> out;
    if (!records.is_array()) return out;
    // Records without a textual "how" are skipped, so the list can be shorter than the records.
    // Repeats are kept; the body writer removes them.
    for (const Json& record : records) {
        const Json* how = verdict_document_member(record, "how");
        if (how == nullptr || !how->is_string()) continue;
        const std::string word = how->get<std::string>();
        const char* text = how_text(word);
        out.push_back(text != nullptr ? std::string(text) : word);
    }
    return out;
}

void write_verdict_body(Json& document) {
    if (!document.is_object()) return;
    const Json* intent = verdict_document_member(document, "intent");
    // A local copy, which the pointers in unchecked and failing refer to; they stay good because
    // it is not altered before the function ends.
    const Json records = intent != nullptr && intent->is_array() ? *intent : Json::array();
    const std::size_t n = records.size();
    const Json* refusal = verdict_document_member(document, "refusal");
    const bool refused = refusal != nullptr && !refusal->is_null();
    const Json* parsed = verdict_document_member(document, "parsed");
    const Json* ok = parsed != nullptr ? verdict_document_member(*parsed, "ok") : nullptr;
    const bool read = ok != nullptr && ok->is_boolean() && ok->get<bool>();
    const Json* executed = verdict_document_member(document, "executed");
    const bool ran = executed != nullptr && executed->is_object();
    std::vector<const Json*> unchecked;
    const Json* failing = nullptr;
    for (const Json& record : records) {
        const std::string outcome = string_member(record, "outcome");
        if (outcome == "unchecked") unchecked.push_back(&record);
        // The first failing record is kept, and its "why" is the one the sentence quotes.
        if (outcome == "fails" && failing == nullptr) failing = &record;
    }
    const std::size_t u = unchecked.size();
    int rank;
    // The order of these tests matters: an unread program outranks a refusal, and a refusal
    // outranks whatever the intents say. Two intents with one unchecked give 2 after a run and 1
    // without one.
    if (!read) {
        rank = 0;
    } else if (refused) {
        rank = 1;
    } else if (n == 0 && !ran) {
        rank = 1;
    } else if (n == 0 || u > 0) {
        rank = ran ? 2 : 1;
    } else {
        // Here there is at least one intent and none is unchecked, whether or not anything ran.
        // One record of strength "evidence" lowers the whole verdict from 4 to 3.
        const bool evidence = std::any_of(records.begin(), records.end(),
                                          [](const Json& r) { return string_member(r, "strength") == "evidence"; });
        rank = evidence ? 3 : 4;
    }
    // Worked out apart from the rank: one failing intent makes it false even while others are
    // unchecked, unchecked ones without a failure leave it null, and so does having no intents.
    Json holds = nullptr;
    if (n > 0) {
        if (failing != nullptr) {
            holds = false;
        } else if (u == 0) {
            holds = true;
        }
    }
    std::string statement;
    const std::string ran_on = describe_executed(document);
    if (rank == 0) {
        std::string reason = "the program does not read";
        // The refusal's message is preferred to the parser's text. Presence is tested before
        // indexing because [] on a const object requires the member to exist.
        if (refusal != nullptr && verdict_document_member(*refusal, "message") != nullptr && (*refusal)["message"].is_string()) {
            reason = (*refusal)["message"].get<std::string>();
        } else if (parsed != nullptr && verdict_document_member(*parsed, "text") != nullptr && (*parsed)["text"].is_string()) {
            reason = (*parsed)["text"].get<std::string>();
        }
        statement = "Refused: " + reason + "; nothing ran.";
    } else if (rank == 1 && refused) {
        statement = "Parsed, not run: " + string_member(*refusal, "message") + ".";
    } else if (rank == 1 && u > 0) {
        // Taking the first unchecked record is sound because u > 0 was just tested; the branch at
        // rank 2 relies on n > 0, which at that rank implies u > 0.
        statement = "Parsed: " + which_unchecked(u, n) + " unchecked: " + string_member(*unchecked[0], "why") + ".";
    } else if (rank == 1) {
        std::string warnings;
        const Json* diagnostics = parsed != nullptr ? verdict_document_member(*parsed, "diagnostics") : nullptr;
        if (diagnostics != nullptr && diagnostics->is_array()) {
            if (diagnostics->size() == 1) {
                warnings = ", with one warning or note";
            } else if (diagnostics->size() > 1) {
                warnings = ", with " + std::to_string(diagnostics->size()) + " warnings or notes";
            }
        }
        statement = "Parsed: the program reads" + warnings + "; nothing was run or checked against an intent.";
    } else if (rank == 2 && n == 0) {
        statement = "Executed on " + ran_on + "; no intent was given, so nothing was checked against one.";
    } else if (rank == 2) {
        statement = "Executed on " + ran_on + "; " + which_unchecked(u, n) + " unchecked: " +
                    string_member(*unchecked[0], "why");
        if (failing != nullptr) {
            statement += std::string("; and ") + (n >= 2 ? "one" : "it") + " does not hold, decided by " +
                         string_member(*failing, "strength") + ": " + string_member(*failing, "why");
        }
        statement += ".";
    } else {
        std::string head = rank == 3 ? "Checked as evidence, not proof" : "Checked as proof";
        if (ran) head += " (run on " + ran_on + ")";
        if (failing != nullptr) {
            statement = head + ": the program does not do what " + (n >= 2 ? "every intent" : "its intent") +
                        " says: " + string_member(*failing, "why") + ".";
        } else {
            // Sorting comes first because std::unique drops only neighbouring repeats. Records
            // "tableau", "exact", "exact" end as "every basis state, equal tableaus".
            std::vector<std::string> words = how_in_words(records);
            std::sort(words.begin(), words.end());
            words.erase(std::unique(words.begin(), words.end()), words.end());
            std::string how;
            for (std::size_t k = 0; k < words.size(); ++k) how += (k ? ", " : "") + words[k];
            statement = head + ": the program does what " +
                        (n > 1 ? "all " + std::to_string(n) + " of its intents" : std::string("its intent")) +
                        " says (by " + how + ").";
        }
    }
    // Writing starts only now: inserting a member that is not yet there can move the others in
    // memory and leave the pointers taken above dangling. The rank, 0 to 4, indexes the names
    // directly, so their order must match the ladder above.
    document["level"] = verdict_level_names[rank];
    document["rank"] = rank;
    document["holds"] = holds;
    document["statement"] = statement;
}

// With "ok" true, an "executed" object and an empty intent list, the body writer arrives at rank
// 2, "executed", with "holds" null.
Json pulse_verdict(const Json& pulse_result) {
    Json parsed = Json::object();
    parsed["ok"] = true;
    const Json* diagnostics = verdict_document_member(pulse_result, "diagnostics");
    parsed["diagnostics"] = diagnostics != nullptr ? *diagnostics : Json::array();
    Json document = write_verdict_document(std::move(parsed));
    Json executed = Json::object();
    const Json* method = verdict_document_member(pulse_result, "method");
    executed["method"] = method != nullptr ? *method : Json(nullptr);
    const Json* accuracy = verdict_document_member(pulse_result, "accuracy");
    // The accuracy of a pulse result is an object, while describe_executed expects text, so its
    // "class" is lifted out. A null here simply omits the bracketed part.
    const Json* klass = accuracy != nullptr ? verdict_document_member(*accuracy, "class") : nullptr;
    executed["accuracy"] = klass != nullptr ? *klass : Json(nullptr);
    // Has to be in place before the body is written, or the verdict would fall to "parsed".
    document["executed"] = std::move(executed);
    write_verdict_body(document);
    return document;
}

Json write_smell(const Json& smell) {
    Json out = Json::object();
    // Members beyond these three are dropped, and a smell that is not an object yields three
    // nulls.
    for (const char* name : {"kind", "message", "lines"}) {
        const Json* value = verdict_document_member(smell, name);
        out[name] = value != nullptr ? *value : Json(nullptr);
    }
    return out;
}

std::optional<VerdictLevel> read_verdict_level(std::string_view text) {
    for (std::size_t i = 0; i < verdict_level_names.size(); ++i) {
        // The index doubles as the enum value, so the name array and VerdictLevel must keep the
        // same order.
        if (verdict_level_names[i] == text) return static_cast<VerdictLevel>(i);
    }
    return std::nullopt;
}

}  // namespace vop::verdict
