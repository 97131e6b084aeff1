// Discovery on the GHZ generator at n = 3, 4, 8 and 16, each figure printed beside its floor,
// measured in the same run:
// - a search of 1,000 evaluations beside evaluate_candidate on the same 1,000 candidate texts:
//   at most 1.15 times (what the search adds is drawing, editing, digesting and sealing);
// - archive_json then read_archive of an archive of 10,000 entries beside nlohmann's parse and
//   dump of the same text: at most 3 times.
#include <cstdio>
#include <functional>
#include <string>

#include "discover/search.hpp"
#include "json/json_write.hpp"
#include "process_support.hpp"
#include "timing.hpp"

namespace {

using namespace vop;
using namespace vop::discover;

void line(const char* what, double took, double reference, double limit) {
    std::printf("%-52s %9.4f s  floor %9.4f s  ratio %6.3f  limit %4.2f  %s\n", what, took, reference, took / reference,
                limit, took / reference <= limit ? "ok" : "OVER");
}

const char* const ghz =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint n;\nqubit[n] q;\nh q[0];\n"
    "for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n";

SigningKey fixed_key() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(42);
    return signing_key_from_seed(seed);
}

}  // namespace

int main() {
    std::printf("load %.2f\n", vop_test::one_minute_load());
    const SigningKey key = fixed_key();
    Json spec_json = Json{{"name", "ghz"}, {"task", "prepares"}, {"reference", ghz},
                          {"inputs", Json{{"n", Json::array({3, 4, 8, 16})}}},
                          {"cost", Json{{"depth", 1}, {"two_qubit", 0.1}}}, {"budget", Json{{"evaluations", 1000}}}};
    auto spec = read_specification(spec_json);
    if (!spec) {
        std::printf("%s\n", spec.error().c_str());
        return 1;
    }
    auto prepared = prepare_specification(std::move(spec).value());
    if (!prepared) {
        std::printf("%s\n", prepared.error().c_str());
        return 1;
    }
    const Archive start = *start_discovery(*prepared, &key);

    // The search, and the texts it evaluated.
    std::vector<std::string> texts;
    Archive searched;
    const double search = vop_bench::best_seconds([&] {
        texts.clear();
        searched = start;
        std::vector<std::string> kept;
        search_discoveries(*prepared, searched, SearchOptions{&key, 1, 2, &texts}, std::chrono::steady_clock::now(), kept);
    }, 3);
    const double evaluate = vop_bench::best_seconds([&] {
        for (const std::string& t : texts) (void)evaluate_candidate(*prepared, t);
    }, 3);
    std::printf("search: %zu evaluations, %zu entries kept\n", texts.size(), searched.entries.size());
    line("search of 1,000 evaluations", search, evaluate, 1.15);

    // An archive of 10,000 entries, each sealed, built from the search's own entries.
    Archive big = searched;
    big.entries.clear();
    big.cells.clear();
    for (std::size_t i = 0; i < 10000; ++i) {
        Entry e = searched.entries[i % searched.entries.size()];
        e.id = std::string("e").append(std::to_string(i));
        e.axes = {i % 100, i / 100};
        e.cost += static_cast<double>(i) / 7.0;
        big.cells[cell_key(e.axes)] = i;
        big.entries.push_back(std::move(e));
    }
    big.stats.kept = big.entries.size();
    std::string doc;
    std::string archive_text = compact_json_text(archive_value(big));
    const double ours = vop_bench::best_seconds([&] {
        doc = archive_json(*prepared, big, Json::object());
        auto read = read_archive(*prepared, archive_text);
        if (!read) std::printf("%s\n", read.error().c_str());
    }, 5);
    const double nlohmann = vop_bench::best_seconds([&] {
        const Json parsed = Json::parse(doc);
        (void)parsed.dump();
    }, 5);
    std::printf("archive text: %zu bytes, answer %zu bytes\n", archive_text.size(), doc.size());
    line("archive_json then read_archive, 10,000 entries", ours, nlohmann, 3.0);
    return 0;
}
