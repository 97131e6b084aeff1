// The small text functions the QIR reader cuts lines with: argument lists and branch operands
// at top level, a typed operand's value, labels, attribute lists and references, metadata
// references and string tuples. None fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vop::formats::qir {

std::string_view trim_blanks(std::string_view text);
// Pieces between commas outside quotes and brackets, each trimmed; an empty last piece dropped.
std::vector<std::string_view> split_top_level(std::string_view text);
std::string_view trim_quotes(std::string_view text);
// "label %then" → "then".
std::string_view label_target(std::string_view text);

struct AttributeToken {
    std::string key;
    std::optional<std::string> value;
};
std::vector<AttributeToken> attribute_tokens(std::string_view text);
// The words "#" and digits.
std::vector<std::string> attribute_refs(std::string_view text);
// The pieces between { } , = that begin with "!" and are longer than it.
std::vector<std::string> metadata_refs(std::string_view text);
// The items of a tuple of metadata strings, braces already removed.
std::vector<std::string> metadata_strings(std::string_view text);
std::vector<std::string_view> comma_pieces(std::string_view text);
// The value of one typed operand ("ptr writeonly inttoptr (i64 1 to ptr)" → "inttoptr (...)").
std::string_view first_operand(std::string_view text);
std::vector<std::string_view> operand_texts(const std::vector<std::string_view>& arguments);
// The words of a text split at white space.
std::vector<std::string_view> words_of(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);

}  // namespace vop::formats::qir
