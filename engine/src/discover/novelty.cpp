/*
 * Gathers what the novelty measure needs from the archive and the prepared specification, then
 * adds the entry's id and the inputs to its answer. The entry asked about need not hold a cell: it
 * is looked up among all entries, while the references come from the holders alone.
 */
#include "discover/novelty.hpp"

#include <algorithm>

namespace vop::discover {

std::vector<taste::NamedProgram> novelty_references(const Archive& archive, std::string_view id) {
    std::vector<taste::NamedProgram> references;
    for (const Entry* holder : cell_holders(archive)) {
        if (holder->id == id) continue;
        references.push_back(taste::NamedProgram{holder->id + " (" + holder->proposer + ")", holder->source});
    }
    return references;
}

std::vector<std::string> weighed_measures(const Spec& spec) {
    std::vector<std::string> names;
    names.reserve(spec.cost.size());
    for (const auto& [name, weight] : spec.cost) names.push_back(name);
    return names;  // a std::map's keys: already in byte order
}

Result<Json> discovery_novelty(const PreparedSpec& prepared, const Archive& archive, std::string_view id) {
    const auto entry = std::find_if(archive.entries.begin(), archive.entries.end(),
                                    [&](const Entry& e) { return e.id == id; });
    if (entry == archive.entries.end()) return fail(std::string(id) + ": no such entry");
    if (prepared.sizes.empty()) return fail("the specification checks no size");
    // The last size is the largest because preparation sorts each input's values and appends
    // combinations in that order: m in {2, 3} and n in {4, 5} end with m = 3, n = 5.
    const SizeInputs& inputs = prepared.sizes.back().inputs;

    Json answer = taste::measure_novelty(entry->source, inputs, novelty_references(archive, id),
                                         prepared.spec.reference, weighed_measures(prepared.spec));
    // operator[] keeps a member's place and appends a new one, as the answer's readers expect.
    answer["entry"] = std::string(id);
    Json values = Json::object();
    for (const auto& [name, value] : inputs) values[name] = value;
    answer["inputs"] = std::move(values);
    return answer;
}

}  // namespace vop::discover
