/*
 * Builds the index of a program's text and writes it as JSON. editor_index scans the text, lets an
 * IndexWalker go through the tokens without comments, then links each reference to a declaration
 * and records the line starts. The records refer to one another by position in the index's
 * vectors, so reordering a vector breaks those links. editor_line_of and editor_index_json only
 * read a finished index.
 */
#include "editor/index.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "editor/walker.hpp"
#include "core/huge_pages.hpp"
#include "core/line_ends.hpp"

namespace vop::editor {

namespace {

bool callable(EditorDeclKind kind) {
    return kind == EditorDeclKind::GateDeclaration || kind == EditorDeclKind::SubroutineDeclaration ||
           kind == EditorDeclKind::ExternDeclaration;
}

// Gate and call names match only gates, subroutines and externs, and other uses only the remaining
// kinds. A variable that shares a gate's name therefore never hides it from a gate call.
bool suits(EditorRefRole role, EditorDeclKind kind) {
    const bool wants_callable = role == EditorRefRole::GateName || role == EditorRefRole::CallName;
    return wants_callable == callable(kind);
}

// Groups declarations by scope and name, then walks outward from each reference's scope until one
// holds a suitable declaration; with none, the resolution stays empty. The map's keys view the
// names inside the declarations, so that vector must not change while the map is in use.
void resolve(EditorIndex& index) {
    std::map<std::pair<std::uint64_t, std::string_view>, std::vector<std::uint64_t>> groups;
    for (std::uint64_t i = 0; i < index.declarations.size(); ++i) {
        const EditorDeclaration& d = index.declarations[i];
        groups[{d.scope, d.name}].push_back(i);
    }
    for (EditorReference& r : index.references) {
        std::optional<std::uint64_t> scope = r.scope;
        while (scope) {
            const auto group = groups.find({*scope, r.name});
            std::optional<std::uint64_t> first, latest;
            if (group != groups.end())
                for (std::uint64_t d : group->second) {
                    const EditorDeclaration& declaration = index.declarations[d];
                    if (!suits(r.role, declaration.kind)) continue;
                    if (!first) first = d;
                    // Of several suitable declarations in one scope, the last in list order that
                    // starts at or before the use wins, else the first one. With declarations at
                    // 10 and 50, a use at 60 means the second, and uses at 30 or 5 mean the first.
                    if (declaration.name_start <= r.start) latest = d;
                }
            if (first) {
                r.resolution = latest ? latest : first;
                break;
            }
            scope = index.scopes[*scope].parent;
        }
    }
}

using Json = nlohmann::ordered_json;

Json optional_number(const std::optional<std::uint64_t>& value) { return value ? Json(*value) : Json(nullptr); }

Json span_json(const EditorSpan& span) {
    Json out = Json::object();
    out["start"] = span.start;
    out["end"] = span.end;
    return out;
}

}  // namespace

EditorIndex editor_index(std::string_view text) {
    EditorIndex index;
    index.text = std::string(text);
    index.lex = editor_lex(text);
    std::vector<EditorToken> tokens;
    // Reserved for all tokens, comments included, so the pushes below never reallocate and the
    // memory advised on the next line stays the one in use.
    tokens.reserve(index.lex.tokens.size());
    advise_huge_pages(tokens.data(), tokens.capacity() * sizeof(EditorToken));
    for (const EditorToken& t : index.lex.tokens)
        if (t.cls != EditorTokenClass::LineComment && t.cls != EditorTokenClass::BlockComment) tokens.push_back(t);
    // Pushed before the walk so that it gets index 0, which is also the default scope of
    // declarations, references and gate calls.
    index.scopes.push_back(EditorScope{std::nullopt, 0, text.size(), EditorScopeKind::WholeProgram});

    IndexWalker walker(index.text, std::move(tokens), index);
    while (!walker.done()) {
        // A statement that consumes no token would repeat forever, so one token is skipped
        // whenever the position has not moved. This lets the walk reach the end on malformed text.
        const std::size_t before = walker.next();
        walker.index_statement();
        if (walker.next() == before) walker.skip_token();
    }
    // Runs after the walk because a name may be used before it is declared, and the fallback to
    // the first declaration needs the complete list.
    resolve(index);

    // Lines end where the program reader ends them: at a line feed, or a carriage return alone.
    index.line_starts.push_back(0);
    // For "a\r\nb" the starts are 0 and 3. A line end that closes the text adds a start equal to
    // the text's size.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ends_line_at(text, i))
            index.line_starts.push_back(i + 1);
    return index;
}

std::uint64_t editor_line_of(const EditorIndex& index, std::uint64_t position) {
    const auto after = std::upper_bound(index.line_starts.begin(), index.line_starts.end(), position);
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(after - index.line_starts.begin()));
}

// Kinds and roles go out as the numbers of their enums, so renumbering an enum changes what the
// page receives, while token classes go out by name. Absent optionals become null rather than
// being left out, and the text itself is not included.
nlohmann::ordered_json editor_index_json(const EditorIndex& index) {
    Json tokens = Json::array();
    for (const EditorToken& t : index.lex.tokens) {
        Json j = Json::object();
        j["start"] = t.start;
        j["end"] = t.end;
        j["class"] = std::string(editor_token_class_name(t.cls));
        tokens.push_back(std::move(j));
    }
    Json diagnostics = Json::array();
    for (const EditorDiagnostic& d : index.lex.diagnostics) {
        Json j = Json::object();
        j["start"] = d.start;
        j["end"] = d.end;
        j["message"] = d.message;
        diagnostics.push_back(std::move(j));
    }
    Json declarations = Json::array();
    for (const EditorDeclaration& d : index.declarations) {
        Json j = Json::object();
        j["opened_scope"] = optional_number(d.opened_scope);
        j["name"] = d.name;
        j["type_text"] = d.type_text;
        j["members"] = d.members;
        j["size_text"] = d.size_text ? Json(*d.size_text) : Json(nullptr);
        j["name_start"] = d.name_start;
        j["name_end"] = d.name_end;
        j["statement_start"] = d.statement_start;
        j["statement_end"] = d.statement_end;
        j["scope"] = d.scope;
        j["opaque"] = d.opaque;
        j["kind"] = static_cast<unsigned>(d.kind);
        declarations.push_back(std::move(j));
    }
    Json references = Json::array();
    for (const EditorReference& r : index.references) {
        Json j = Json::object();
        j["resolution"] = optional_number(r.resolution);
        j["name"] = r.name;
        j["start"] = r.start;
        j["end"] = r.end;
        j["scope"] = r.scope;
        j["role"] = static_cast<unsigned>(r.role);
        references.push_back(std::move(j));
    }
    Json scopes = Json::array();
    for (const EditorScope& s : index.scopes) {
        Json j = Json::object();
        j["parent"] = optional_number(s.parent);
        j["start"] = s.start;
        j["end"] = s.end;
        j["kind"] = static_cast<unsigned>(s.kind);
        scopes.push_back(std::move(j));
    }
    Json calls = Json::array();
    for (const EditorGateCall& c : index.gate_calls) {
        Json j = Json::object();
        j["has_parameters"] = c.has_parameters;
        // Written even for a call without parentheses, so a reader has to look at has_parameters
        // before using this span; absent modifiers are null instead.
        j["parameters"] = span_json(c.parameters);
        j["modifiers"] = c.modifiers ? span_json(*c.modifiers) : Json(nullptr);
        j["gate_name"] = c.gate_name;
        Json operands = Json::array();
        for (const EditorSpan& o : c.operands) operands.push_back(span_json(o));
        j["operands"] = std::move(operands);
        j["name_start"] = c.name_start;
        j["name_end"] = c.name_end;
        j["statement_start"] = c.statement_start;
        j["statement_end"] = c.statement_end;
        j["scope"] = c.scope;
        calls.push_back(std::move(j));
    }
    Json out = Json::object();
    out["tokens"] = std::move(tokens);
    out["diagnostics"] = std::move(diagnostics);
    out["declarations"] = std::move(declarations);
    out["references"] = std::move(references);
    out["scopes"] = std::move(scopes);
    out["gate_calls"] = std::move(calls);
    out["line_starts"] = index.line_starts;
    return out;
}

}  // namespace vop::editor
