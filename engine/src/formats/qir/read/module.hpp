// The module as scanned, line by line: functions with their blocks, declarations, attribute
// groups, metadata nodes and the module-flag list; and the entry point's blocks walked into
// statements (formats/qir/read/blocks.cpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/qir/read/state.hpp"
#include "formats/qir/read/text.hpp"

namespace vop::formats::qir {

struct QirLine {
    std::string_view text;
    std::uint32_t number = 0;
};

struct QirBlock {
    std::string label;
    std::vector<QirLine> lines;
};

struct QirFunction {
    std::string name;
    std::vector<std::string> references;  // "#0", and "entry_point" given inline
    std::vector<QirBlock> blocks;
    std::uint32_t define_line = 0;
};

struct QirModule {
    std::vector<QirFunction> functions;
    std::vector<std::pair<std::string, std::vector<std::string>>> declarations;
    std::map<std::string, std::vector<AttributeToken>, std::less<>> groups;
    std::map<std::string, std::string, std::less<>> metadata;
    std::vector<std::string> flag_nodes;
    bool typed_pointers = false;
};

// Walks the entry point's blocks from the first to its returns into `statements`; nothing or
// the first refusal.
std::optional<Diagnostic> read_entry_blocks(QirReaderState& reader, const QirFunction& entry,
                                            std::vector<Statement>& statements);

}  // namespace vop::formats::qir
