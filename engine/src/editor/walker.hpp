// Inside the editor index: the statement walker. It reads the editor's tokens (comments left
// out) one statement at a time and fills the index's lists. It is not a parser: it never fails,
// reports nothing and recognises statements by their first word, skipping what it does not
// understand to the end of the statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/index.hpp"

namespace vop::editor {

class IndexWalker {
public:
    IndexWalker(std::string_view text, std::vector<EditorToken> tokens, EditorIndex& index);

    bool done() const { return next_ >= tokens_.size(); }
    std::size_t next() const { return next_; }
    void skip_token() { ++next_; }

    // Reads one statement from the next token.
    void index_statement();

private:
    // ---- tokens ----
    std::string_view token_text(std::size_t i) const;
    bool is(std::size_t i, std::string_view text) const;  // a Word or Punctuation of exactly that text
    bool next_is(std::string_view text) const { return is(next_, text); }
    bool is_word(std::size_t i) const;
    bool is_declarable(std::size_t i) const;  // a Word that is not reserved
    std::uint64_t last_end() const;

    // ---- records ----
    std::optional<std::uint64_t> index_declare(EditorDeclKind kind, std::uint64_t statement_start,
                                               std::string type_text, std::optional<std::string> size_text = std::nullopt);
    void index_reference(std::size_t token, EditorRefRole role);
    void reference_or_call(std::size_t token, EditorRefRole role);
    void set_statement_end(std::optional<std::uint64_t> declaration);
    void open_scope(EditorScopeKind kind, std::uint64_t start);
    void close_scope();

    // ---- walks ----
    void index_skip_statement(EditorRefRole role);
    bool brace_is_expression(std::size_t brace) const;
    EditorSpan index_group();
    std::string index_read_type();
    void index_body();
    void statements_to_closing_brace();
    void skip_nested_statement();
    // Looks past a bracket group of the opener at i without consuming; nothing when it holds a
    // `;` or is not closed.
    std::optional<std::size_t> group_end_ahead(std::size_t i) const;

    // ---- statements ----
    void word_statement(std::uint64_t start);
    void plain_statement(std::uint64_t start);
    void gate_call(std::uint64_t start, std::optional<EditorSpan> modifiers);
    void modifier_chain(std::uint64_t start);
    void for_loop(std::uint64_t start);
    void subroutine(std::uint64_t start);
    void subroutine_parameter(std::size_t first, std::size_t last, std::optional<std::size_t> name);
    void gate_definition(std::uint64_t start, bool opaque);
    void switch_statement();
    void calibration();
    void register_statement(std::uint64_t start, EditorDeclKind kind, bool size_after_name);
    void typed_declaration(std::uint64_t start);

    std::string_view text_;
    std::vector<EditorToken> tokens_;
    EditorIndex& index_;
    std::size_t next_ = 0;
    std::uint64_t scope_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace vop::editor
