/*
 * Keeps the table of built-in targets and loads them on demand. A lookup by name finds the row,
 * imports its document the first time and keeps the result for the life of the process;
 * builtin_target copies that shared instance.
 */
#include "targets/builtin/builtin.hpp"

#include <mutex>
#include <stdexcept>

#include "json/json_text.hpp"
#include "targets/builtin/documents.hpp"
#include "targets/import/import.hpp"

namespace vop::targets {

const std::array<BuiltinTarget, 4>& builtin_targets() {
    static const std::array<BuiltinTarget, 4> table = {{
        {"synthetic-line-5", "device-properties", builtin_line_5_document},
        {"synthetic-ring-8", "device-capabilities", builtin_ring_8_document},
        {"synthetic-heavy-hex-27", "instruction-target", builtin_heavy_hex_27_document},
        {"synthetic-all-5", "provider-describe", builtin_all_5_document},
    }};
    return table;
}

std::string builtin_target_names() {
    std::string names;
    for (const BuiltinTarget& row : builtin_targets()) {
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return names;
}

namespace {

// Import errors become exceptions here, since the documents are part of the program. The note is
// set after the import, replacing whatever the import left in it.
Target read_builtin(const BuiltinTarget& row) {
    auto document = read_json_text(row.document);
    if (!document) throw std::logic_error("a built-in target's source is JSON: " + document.error());
    auto target = import_target(*document, row.format, row.name);
    if (!target) throw std::logic_error("a built-in target reads: " + target.error());
    target->source.note = "synthetic: written for vop-quantum in the shape of the " + std::string(row.format) +
                          " format, its numbers made up; no device's data";
    return std::move(*target);
}

}  // namespace

std::shared_ptr<const Target> shared_builtin_target(std::string_view name) {
    // Reading and importing a document costs more than placing a small program; each is read once.
    static std::array<std::once_flag, 4> once;
    // Runs parallel to the table and the once flags by index, so all three sizes must change
    // together.
    static std::array<std::shared_ptr<const Target>, 4> read;
    const auto& table = builtin_targets();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != name) continue;
        // Concurrent first lookups of one row wait for a single import, while other rows stay
        // unblocked. If the import throws, the flag stays unset and the next lookup tries again.
        std::call_once(once[i], [&] { read[i] = std::make_shared<const Target>(read_builtin(table[i])); });
        return read[i];
    }
    return nullptr;
}

// The copy lets the caller change its target without touching the shared one.
std::optional<Target> builtin_target(std::string_view name) {
    if (auto shared = shared_builtin_target(name)) return *shared;
    return std::nullopt;
}

}  // namespace vop::targets
