// The option table against the methods that read its options: every option a method declares
// is in the table, and the table holds no option no method reads; each end of a range is taken
// and read as written, and one step past it is refused.
#include "catalog/job_options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "catalog/catalog.hpp"
#include "catalog/plan.hpp"
#include "run/statevector.hpp"
#include "run/tensor_network.hpp"

namespace vop::run {
namespace {

TEST(JobOptionTable, HoldsTheOptionsTheMethodsRead) {
    std::set<std::string> declared;
    for (const MethodRecord& record : circuit_method_records()) {
        const Json entry = method_catalog_entry(record.name);
        if (!entry.contains("options")) continue;
        for (const auto& option : entry["options"].items()) {
            if (option.key() != "controls") declared.insert(option.key());  // read by the job check
        }
    }
    // Read without a declaration: the state vector's fusion (declared by its GPU twin) and the
    // memory the pauli and tensor_network plans take.
    declared.insert("memory_gb");
    std::set<std::string> table;
    for (const JobOptionRule& rule : job_option_rules()) table.insert(rule.name);
    EXPECT_EQ(table, declared);
}

Json job_options_with(const JobOptionRule& rule, double value) {
    Json options = Json::object();
    if (rule.kind == JobOptionKind::Whole) {
        options[rule.name] = static_cast<std::uint64_t>(value);
    } else {
        options[rule.name] = value;
    }
    return options;
}

TEST(JobOptionTable, EachEndTakenAndOneStepPastRefused) {
    for (const JobOptionRule& rule : job_option_rules()) {
        if (rule.kind == JobOptionKind::Boolean || std::isinf(rule.least)) continue;
        const double step = rule.kind == JobOptionKind::Whole ? 1.0 : 1e-9;
        for (double end : {rule.least, rule.most}) {
            if (std::isinf(end)) continue;
            const Json at = job_options_with(rule, end);
            EXPECT_TRUE(check_option_kinds(&at).ok()) << at.dump();
        }
        // A whole number has no step below 0.
        if (rule.kind == JobOptionKind::Number || rule.least >= step) {
            const Json below = job_options_with(rule, rule.least - step);
            EXPECT_TRUE(check_option_kinds(&below).error().ends_with("[J003]")) << below.dump();
        }
        if (!std::isinf(rule.most)) {
            const Json above = job_options_with(rule, rule.most + step);
            EXPECT_TRUE(check_option_kinds(&above).error().ends_with("[J003]")) << above.dump();
        }
    }
}

// The readers the methods share read each end of the table's range as written.
TEST(JobOptionTable, ReadersTakeTheEndsAsWritten) {
    const auto range_of = [](std::string_view name) {
        for (const JobOptionRule& rule : job_option_rules()) {
            if (rule.name == name) return std::pair<std::uint64_t, std::uint64_t>(rule.least, rule.most);
        }
        ADD_FAILURE() << name;
        return std::pair<std::uint64_t, std::uint64_t>(0, 0);
    };
    const struct {
        const char* name;
        std::uint64_t (*read)(const CircuitJob&);
    } readers[] = {
        {"fusion", [](const CircuitJob& job) -> std::uint64_t { return fusion_setting(job); }},
        {"max_bond", max_bond_option},
        {"path_restarts", [](const CircuitJob& job) { return path_restarts_option(job.options); }},
        {"trajectories", frame_count},
    };
    for (const auto& reader : readers) {
        const auto [least, most] = range_of(reader.name);
        for (std::uint64_t end : {least, most}) {
            CircuitJob job;
            job.options = Json{{reader.name, end}};
            EXPECT_EQ(reader.read(job), end) << reader.name;
        }
    }
}

}  // namespace
}  // namespace vop::run
