// The prefixes of QIR's function names. The writer writes the published ones
// (`__quantum__qis__` for quantum instructions, `__quantum__rt__` for the runtime), which every
// QIR tool knows; the reader also takes the `__rodavar__` spelling that modules written by
// earlier versions of this program carry, so those files still read.
#pragma once

#include <optional>
#include <string_view>

namespace vop::formats::qir {

inline constexpr std::string_view qis_prefix = "__quantum__qis__";
inline constexpr std::string_view rt_prefix = "__quantum__rt__";
inline constexpr std::string_view earlier_qis_prefix = "__rodavar__qis__";
inline constexpr std::string_view earlier_rt_prefix = "__rodavar__rt__";

// The text after either spelling of a prefix, or none when the name has neither.
inline std::optional<std::string_view> after_prefix(std::string_view name, std::string_view published,
                                                    std::string_view earlier) {
    if (name.substr(0, published.size()) == published) return name.substr(published.size());
    if (name.substr(0, earlier.size()) == earlier) return name.substr(earlier.size());
    return std::nullopt;
}

// Whether a module's text names a QIR function in either spelling.
inline bool names_qir_functions(std::string_view text) {
    return text.find("__quantum__") != std::string_view::npos || text.find("__rodavar__") != std::string_view::npos;
}

}  // namespace vop::formats::qir
