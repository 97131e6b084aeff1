#include "qasm/catalog.hpp"

#include <array>

namespace vop::qasm {

namespace {

using enum Outcome;

constexpr std::array<CodeEntry, 0> kCatalog{};

}  // namespace

std::string_view outcome_word(Outcome outcome) {
    switch (outcome) {
    case Refused: return "refused";
    case Lowered: return "lowered";
    case Carried: return "carried";
    case Preserved: return "preserved";
    case Warned: return "warned";
    }
    return "refused";
}

std::span<const CodeEntry> code_catalog() { return kCatalog; }

const CodeEntry* find_code(std::string_view code) {
    for (const CodeEntry& entry : kCatalog) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

}  // namespace vop::qasm
