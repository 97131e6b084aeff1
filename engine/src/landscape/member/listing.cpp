/*
 * Turns a member handle into the JSON entries and the label that results carry. Both entry
 * builders take parity from kernel_parity and end with add_capacity_and_demotion, so a demotion
 * shows in the parity text as well as under its own key. describe_capacity builds prose instead,
 * collecting phrases into sentences and the sentences into one paragraph after the member's own
 * description. The grades, capacity and demotion are read from the handle; nothing is stored here.
 */
#include "landscape/member/listing.hpp"

#include <algorithm>

#include "landscape/job/record.hpp"
#include "landscape/program/number_text.hpp"

namespace vop::landscape {

namespace listing_detail {

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? between : "") + parts[k];
    return out;
}

std::vector<std::string> group_phrases(const LimitGroup& g) {
    // A limit that is not set adds no phrase, so an empty result means the group has nothing to
    // say and the caller leaves out its heading.
    std::vector<std::string> out;
    if (g.field) out.push_back("fields to ±" + grouped_decimal(*g.field));
    if (g.field_bound) out.push_back("a field bound to " + grouped_decimal(*g.field_bound));
    if (g.cost) out.push_back("a cost to " + grouped_decimal(*g.cost));
    return out;
}

}  // namespace listing_detail

std::string kernel_parity(MemberHandle& handle, const std::string& kernel) {
    // Any name other than kSettleKernel gets the sampling grade; an unknown kernel is not
    // reported.
    const KernelGrade grade = kernel == kSettleKernel ? handle.settle_grade : handle.sample_grade;
    // This test comes before the demotion, so a reference kernel keeps its text even if the handle
    // carries one.
    if (grade == KernelGrade::reference) return "reference";
    if (handle.current_demotion()) return "uncertified";
    return grade_name(grade);
}

void add_capacity_and_demotion(MemberHandle& handle, nlohmann::ordered_json& object) {
    // Both keys are left out, not set to null, when there is nothing to show.
    if (!handle.capacity.declares_nothing()) object["capacity"] = capacity_json(handle.capacity);
    if (auto demotion = handle.current_demotion()) object["demoted"] = *demotion;
}

nlohmann::ordered_json kernel_entry_json(MemberHandle& handle, const std::string& kernel) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = handle.member->key();
    out["class"] = handle.member->member_class();
    out["kernel"] = kernel;
    out["parity"] = kernel_parity(handle, kernel);
    add_capacity_and_demotion(handle, out);
    return out;
}

nlohmann::ordered_json member_entry_json(MemberHandle& handle, const std::vector<std::string>& kernels) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = handle.member->key();
    out["class"] = handle.member->member_class();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::vector<std::string> seen;
    for (const auto& kernel : kernels) {
        // Repeated names are listed once, at their first place: a, b, a gives a, b.
        if (std::find(seen.begin(), seen.end(), kernel) != seen.end()) continue;
        seen.push_back(kernel);
        list.push_back({{"kernel", kernel}, {"parity", kernel_parity(handle, kernel)}});
    }
    out["kernels"] = std::move(list);
    add_capacity_and_demotion(handle, out);
    return out;
}

std::string describe_capacity(MemberHandle& handle) {
    using namespace listing_detail;
    const DeclaredCapacity& c = handle.capacity;
    std::string label = handle.member->description();
    if (!c.declares_nothing()) {
        std::vector<std::string> phrases;
        if (c.cells) phrases.push_back("at most " + grouped_decimal(*c.cells) + " cells");
        if (c.couplings) phrases.push_back("at most " + grouped_decimal(*c.couplings) + " couplings");
        if (auto zero = group_phrases(c.at_zero); !zero.empty())
            phrases.push_back("at temperature 0, " + joined(zero, ", "));
        // The table and span limits have no counterpart at temperature 0, so they join the group's
        // own phrases before the test for emptiness.
        auto above = group_phrases(c.above_zero);
        if (c.table_entries) above.push_back(grouped_decimal(*c.table_entries) + " entries of cut points a sweep");
        if (c.uncertain_span)
            above.push_back("uncertain fields within a span of " + grouped_decimal(*c.uncertain_span) + " at a temperature");
        if (!above.empty()) phrases.push_back("above temperature 0, " + joined(above, ", "));
        if (c.sweeps) phrases.push_back("at most " + grouped_decimal(*c.sweeps) + " sweeps a run");
        std::vector<std::string> sentences;
        if (!phrases.empty())
            sentences.push_back((handle.certified ? "Its parity holds within the capacity it declares, and the host runs it on no job past it: "
                                                  : "It declares a capacity, and the host runs it on no job past it: ") +
                                joined(phrases, "; ") + ".");
        // The chain limit gets its own sentence because it refuses no job: the host splits the job
        // to fit it.
        if (c.chains_per_call) {
            const std::string n = grouped_decimal(*c.chains_per_call);
            sentences.push_back(handle.certified ? "It takes at most " + n + " chains a call: the host splits a job, as certification split every vector, into calls of that many."
                                                 : "It takes at most " + n + " chains a call, and the host splits a job into calls of that many.");
        }
        label += " " + joined(sentences, " ");
    }
    // Read once, so that the two tests below agree: a demoted member gets the demotion sentence in
    // place of the statistical caveat.
    const auto demotion = handle.current_demotion();
    if (handle.sample_grade == KernelGrade::statistical && !demotion)
        label += " Its sampling kernel is graded statistical: its final states passed the battery's test (§7.2) on the "
                 "battery's workloads alone. A fault at a count of cells the battery does not run, or a law near the "
                 "exact one (blocks of three drawn at a temperature 10% off pass the test), can keep the grade, and the "
                 "host does not audit it.";
    if (demotion) label += " The host demoted it to uncertified: " + *demotion + ".";
    return label;
}

}  // namespace vop::landscape
