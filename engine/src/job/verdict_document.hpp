// The verdict document vop.rodavar.verdict/1: how far a program was taken (refused, parsed,
// executed, checked as evidence or as proof), whether its intents hold, and one sentence for a
// person. Made in four steps: the parsed record, the document with its members in their final
// order, the caller's members ("executed", "intent", "critique", "repairs", "refusal"), and the
// body, which reads those and writes "level", "rank", "holds" and "statement". Also the reduced
// form in which a verdict shows a critique's smell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::verdict {

using Json = nlohmann::ordered_json;

inline constexpr const char* verdict_schema = "vop.rodavar.verdict/1";

// The levels of a verdict, in rank order.
enum class VerdictLevel : std::uint8_t { refused, parsed, executed, evidence, proof };
inline constexpr std::array<const char*, 5> verdict_level_names{"refused", "parsed", "executed", "evidence", "proof"};

// The level a text names, whole and case-sensitively; nothing for any other text.
std::optional<VerdictLevel> read_verdict_level(std::string_view text);

// The "parsed" record of a text ({"ok": true, "diagnostics": [...]}, or the refusing diagnostic
// with "ok": false and its "text"), and the program when it reads. A program too large to lower
// (Q208, Q210) is read again with its gates kept whole.
std::pair<Json, std::optional<qasm::Program>> write_parsed_member(std::string_view text);

// The document around the parsed record: the verdict members null, the lists empty.
Json write_verdict_document(Json parsed);

// Writes "level", "rank", "holds" and "statement" afresh from the document's other members.
void write_verdict_body(Json& document);

// "{method} ({accuracy})", and ", compiled first to within {d} of the program" when compiled.
std::string describe_executed(const Json& document);

// The words of each record's "how" word, in order.
std::vector<std::string> how_in_words(const Json& records);

// The verdict of a pulse run, which states no intents.
Json pulse_verdict(const Json& pulse_result);

// A critique's smell as a verdict shows it: "kind", "message", "lines", each null when missing.
Json write_smell(const Json& smell);

}  // namespace vop::verdict
