/*
 * Turns an option back into the JSON form a request gives it, and works out the fusion a request
 * asks for and the gate width that follows from it. A missing or malformed fusion is no error
 * here; it falls back to 3.
 */
#include "sim/fabric/option.hpp"

#include <algorithm>

namespace vop {

nlohmann::ordered_json write_fabric_option(const FabricOption& option) {
    switch (option.kind) {
        case FabricOption::Kind::Auto: return "auto";
        case FabricOption::Kind::Cpu: return "cpu";
        case FabricOption::Kind::Accelerator: return "accelerator";
        case FabricOption::Kind::Member: return option.member;
        case FabricOption::Kind::List: break;
    }
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const std::string& name : option.list) names.push_back(name);
    return names;
}

std::uint32_t fabric_fusion(const nlohmann::ordered_json& request) {
    constexpr std::uint32_t fallback = 3;
    if (!request.is_object()) return fallback;
    const auto options = request.find("options");
    if (options == request.end() || !options->is_object()) return fallback;
    const auto fusion = options->find("fusion");
    if (fusion == options->end()) return fallback;
    std::uint64_t value = 0;
    if (fusion->is_number_unsigned()) {
        value = fusion->get<std::uint64_t>();
    } else if (fusion->is_number_integer() && fusion->get<std::int64_t>() >= 0) {
        value = static_cast<std::uint64_t>(fusion->get<std::int64_t>());
    } else {
        return fallback;
    }
    // The clamp works on 64 bits before the cast narrows, so 4294967297 becomes 5; casting first
    // would wrap it to 1.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(value, 1, 5));
}

std::uint32_t fabric_width(std::uint32_t fusion, std::uint32_t widest_gate) {
    const std::uint32_t widest = std::max<std::uint32_t>(widest_gate, 1);
    // With a widest gate of 3, fusion 2 gives 3 and fusion 5 gives 5.
    return fusion >= 2 ? std::max(fusion, widest) : widest;
}

}  // namespace vop
