/*
 * Sorts a request's fabric value into one of the option kinds: a missing or null value and the
 * three reserved words map directly, other text is kept as a member name, and an array becomes a
 * partition list. Only the form is checked here; whether a named member exists is left to the
 * placement code.
 */
#include "sim/fabric/option_reading.hpp"

#include <string>

#include "qasm/unroll/coded_message.hpp"

namespace vop {

namespace {

Error fabric_form_error() {
    return fail(qasm::with_code("J003", std::string_view(
                                "\"fabric\" is auto, cpu, accelerator, a member's id or key (vop-quantum fabric lists "
                                "them), or a list of members, one for each partition of the state")));
}

}  // namespace

Result<FabricOption> read_fabric_option(const nlohmann::ordered_json& request) {
    if (!request.is_object()) return FabricOption::automatic();
    const auto fabric = request.find("fabric");
    if (fabric == request.end() || fabric->is_null()) return FabricOption::automatic();
    if (fabric->is_string()) {
        const std::string& text = fabric->get_ref<const std::string&>();
        if (text.empty()) return fabric_form_error();
        if (text == "auto") return FabricOption::automatic();
        if (text == "cpu") return FabricOption::cpu();
        if (text == "accelerator") return FabricOption::accelerator();
        return FabricOption::named(text);
    }
    if (!fabric->is_array()) return fabric_form_error();
    std::vector<std::string> names;
    for (const auto& entry : *fabric) {
        // Each entry must settle on one place, so the two words that leave the choice open are
        // refused. The entry cpu passes, and a name may repeat.
        const bool named = entry.is_string() && !entry.get_ref<const std::string&>().empty() &&
                           entry.get_ref<const std::string&>() != "auto" &&
                           entry.get_ref<const std::string&>() != "accelerator";
        if (!named) {
            return fail(qasm::with_code("J003", std::string_view("\"fabric\" as a list names the member each "
                                                                 "partition runs on: cpu, or a member's id or key")));
        }
        names.push_back(entry.get<std::string>());
    }
    const std::size_t count = names.size();
    // A power of two has one bit set and shares none with the number below it: 4 & 3 is 0, while 6
    // & 5 is 4, so six names are refused.
    if (count < 2 || count > 64 || (count & (count - 1)) != 0) {
        return fail(qasm::with_code("J013", "fabric: " + std::to_string(count) +
                                                " partitions; a state splits into a power of two of them, 2 to 64"));
    }
    return FabricOption::partitions(std::move(names));
}

}  // namespace vop
