// A method's description for a memory budget: the catalogue's texts around the largest
// problem the method takes with that budget.
#include "catalog/catalog.hpp"
#include "catalog/plan.hpp"

namespace vop::run {

namespace {

// A missing key and an entry that is not an object both give null, so a name the catalogue does
// not know still yields a complete description with null texts.
Json member_or_null(const Json& entry, const char* key) {
    if (!entry.is_object()) return nullptr;
    const auto it = entry.find(key);
    return it == entry.end() ? Json(nullptr) : *it;
}

// The limit members, in order.
void add_limits(Json& out, std::string_view name, std::uint64_t budget) {
    // Names are matched exactly and there is no final else, so an unlisted name gets no limit
    // member. Only the state vector and density matrix limits follow the budget; the other limits
    // are constants.
    if (name == "exact") {
        out["max_qubits"] = 26;
    } else if (name == "statevector" || name == "trajectories") {
        out["max_qubits"] = statevector_max_qubits(budget);
    } else if (name == "statevector_single") {
        // Zero qubits together with "available" false marks the method as not offered, whatever
        // the budget.
        out["max_qubits"] = 0;
        out["available"] = false;
    } else if (name == "stabilizer" || name == "stabilizer_rank") {
        out["max_qubits"] = 32768;
    } else if (name == "pauli") {
        out["max_qubits"] = 1024;
    } else if (name == "mps" || name == "cutrank") {
        out["max_qubits"] = 4096;
    } else if (name == "tensor_network") {
        out["max_qubits"] = 65536;
    } else if (name == "cutrank_single") {
        out["max_qubits"] = 4096;
        out["max_cut"] = 0;
        out["available"] = false;
    } else if (name == "density_matrix") {
        out["max_qubits"] = density_max_qubits(budget);
    }
}

}  // namespace

Json method_description(std::string_view name, std::uint64_t memory_budget) {
    const Json entry = method_catalog_entry(name);
    Json out = Json::object();
    out["method"] = std::string(name);
    out["accuracy"] = member_or_null(entry, "accuracy");
    out["circuits"] = member_or_null(entry, "circuits");
    add_limits(out, name, memory_budget);
    out["answers"] = member_or_null(entry, "answers");
    // Unlike the three texts above, "options" is left out instead of written as null when the
    // entry has none.
    if (entry.is_object() && entry.contains("options")) out["options"] = entry["options"];
    return out;
}

}  // namespace vop::run
