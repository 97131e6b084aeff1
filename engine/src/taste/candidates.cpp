#include "taste/candidates.hpp"

#include <algorithm>
#include <cmath>

#include "core/bits.hpp"
#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/same_state.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/model.hpp"

namespace vop::taste {
namespace {

struct CandidatePair {
    double margin = 0.0;
    double distance = 0.0;
    std::size_t first = 0;
    std::size_t second = 0;
};

Json no_pair(const char* why) {
    Json out = Json::object();
    out["a"] = nullptr;
    out["why"] = why;
    return out;
}

}  // namespace

Result<Candidate> read_candidate(const Json& element) {
    if (!element.is_object()) return fail("a candidate needs a name");
    const auto name = element.find("name");
    if (name == element.end() || !name->is_string()) return fail("a candidate needs a name");
    const auto qasm = element.find("qasm");
    if (qasm == element.end() || !qasm->is_string()) return fail("a candidate needs its qasm");
    Candidate c{name->get<std::string>(), qasm->get<std::string>(), std::nullopt};
    if (const auto cost = element.find("cost"); cost != element.end() && cost->is_number()) c.cost = cost->get<double>();
    return c;
}

Result<std::vector<Candidate>> read_candidates(const Json& args) {
    const Json* list = nullptr;
    if (args.is_object()) {
        if (const auto it = args.find("candidates"); it != args.end() && it->is_array()) list = &*it;
    }
    if (list == nullptr) return fail("give \"candidates\": [{name, qasm, cost?}]");
    std::vector<Candidate> out;
    out.reserve(list->size());
    for (const Json& element : *list) {
        auto c = read_candidate(element);
        if (!c) return fail(c.error());
        out.push_back(std::move(c).value());
    }
    return out;
}

Result<Json> check_task(const std::string& task, const qasm::Program& first, const qasm::Program& second) {
    if (task == "equivalent") return equiv::check_equivalence(first, second);
    if (task == "prepares") return equiv::check_same_state(first, second);
    return fail(task + ": a task is equivalent (the same circuit) or prepares (the same state)");
}

bool proves_same(const Json& outcome) { return equiv::outcome_proves_equal(outcome); }

Result<Json> next_pair(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                       const qasm::ProgramInputs& inputs, const std::string& task) {
    auto programs = read_candidate_programs(candidates, inputs);
    if (!programs) return fail(programs.error());
    std::vector<FeatureVector> v;
    std::vector<DesignCounts> counts;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        v.push_back(program_feature_vector(candidates[i].qasm, (*programs)[i]));
        counts.push_back(design_counts((*programs)[i].ops));
    }
    const TasteWeights w = fit_choices(choices, std::nullopt);
    std::vector<CandidatePair> pairs;
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            FeatureVector d{};
            bool differs = false;
            for (std::size_t f = 0; f < feature_count; ++f) {
                d[f] = v[i][f] - v[j][f];
                if (!(std::fabs(d[f]) < 1e-12)) differs = true;
            }
            if (!differs) continue;
            pairs.push_back({dot_weights(w.raw, d), counts_distance(counts[i], counts[j]), i, j});
        }
    }
    if (pairs.empty()) return no_pair("no two of them differ in anything the engine measures");
    std::sort(pairs.begin(), pairs.end(), [](const CandidatePair& a, const CandidatePair& b) {
        const std::uint64_t ma = total_order_key(std::fabs(a.margin));
        const std::uint64_t mb = total_order_key(std::fabs(b.margin));
        if (ma != mb) return ma < mb;
        const std::uint64_t da = total_order_key(a.distance);
        const std::uint64_t db = total_order_key(b.distance);
        if (da != db) return da > db;
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;
    });
    const std::size_t checks = std::min(pairs.size(), next_pair_checks);
    for (std::size_t k = 0; k < checks; ++k) {
        const CandidatePair& p = pairs[k];
        auto outcome = check_task(task, (*programs)[p.first], (*programs)[p.second]);
        if (!outcome) return fail(outcome.error());
        if (!proves_same(*outcome)) continue;
        Json out = Json::object();
        out["a"] = candidates[p.first].name;
        out["b"] = candidates[p.second].name;
        const auto how = outcome->find("how");
        out["how"] = how != outcome->end() ? *how : Json(nullptr);
        out["p_a"] = round3(logistic(p.margin));
        return out;
    }
    return no_pair("the engine proves none of the least certain pairs equal");
}

}  // namespace vop::taste
