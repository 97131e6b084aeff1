// Canonicalising and digesting a result document of about 1 MiB, as sealing a run does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"

namespace {

using vop::Json;

// Times canonical JSON writing alone and the receipt digest of a request and result together. Two
// of the three benchmarks measure the same generated result document and the third a plain array
// of doubles. Inputs come from fixed seeds and are built before the timed loop, so construction is
// not measured. Throughput counts bytes of canonical text.
std::string bit_string(std::uint64_t value, int bits) {
    std::string s(static_cast<std::size_t>(bits), '0');
    // Bit 0 lands in the last character, so the text reads high bit first: value 5 with 4 bits
    // gives "0101".
    for (int i = 0; i < bits; ++i)
        if (value >> i & 1) s[static_cast<std::size_t>(bits - 1 - i)] = '1';
    return s;
}

// A sampled 14-qubit run: counts under bit-string keys, probabilities, expectation values with
// full-precision doubles, and nested per-step records.
Json result_document() {
    // One generator feeds every draw below in sequence, so adding or moving a draw changes all the
    // values after it.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int qubits = 14;
    const std::uint64_t shots = 1'000'000;
    Json result = Json::object();
    result["format"] = "vop.rodavar.job-result/1";
    result["method"] = "statevector";
    // Outcomes in the order a sampler meets them; the object's own insertion would search it
    // linearly, so members go straight into its list.
    std::vector<std::uint64_t> outcomes(std::uint64_t(1) << qubits);
    for (std::size_t i = 0; i < outcomes.size(); ++i) outcomes[i] = i;
    // A shuffle of 0 to 16383 keeps each outcome once. The direct appends below skip the object's
    // key lookup, so uniqueness has to come from here.
    std::shuffle(outcomes.begin(), outcomes.end(), rng);
    Json counts = Json::object();
    // This reference points into counts, so it must not be used once counts is moved into result.
    auto& members = static_cast<std::vector<vop::JsonMember>&>(*counts.get_ptr<Json::object_t*>());
    Json probabilities = Json::array();
    for (std::uint64_t outcome : outcomes) {
        const std::uint64_t c = rng() % 200;
        members.emplace_back(bit_string(outcome, qubits), c);
        probabilities.push_back(static_cast<double>(c) / static_cast<double>(shots));
    }
    result["counts"] = std::move(counts);
    result["probabilities"] = std::move(probabilities);
    Json expectations = Json::array();
    for (int i = 0; i < 16000; ++i) expectations.push_back(unit(rng));
    result["expectations"] = std::move(expectations);
    Json steps = Json::array();
    for (int i = 0; i < 3000; ++i) {
        Json step = Json::object();
        step["line"] = i + 1;
        step["gate"] = i % 3 ? "cx" : "rz";
        // Neighbouring qubits, wrapping at the end: i = 13 gives 13 and 0.
        step["qubits"] = Json::array({i % qubits, (i + 1) % qubits});
        step["angle"] = unit(rng) * 3.141592653589793;
        // A multiple of 2^-20 taken from 1, exact in a double and never below about 0.99905.
        step["fidelity"] = 1.0 - std::ldexp(static_cast<double>(rng() % 1000), -20);
        // The embedded quotes make the writer take its escaping path.
        step["note"] = "applied \"as written\"";
        steps.push_back(std::move(step));
    }
    result["steps"] = std::move(steps);
    result["energy"] = {{"unmetered", "the desktop app does not meter a run's energy"}};
    return result;
}

void BM_ReceiptDigest(benchmark::State& state) {
    const Json request = Json::parse(R"({"program":"OPENQASM 3.0;","shots":1000000,"method":"auto"})");
    const Json result = result_document();
    // Sized once outside the loop; the digest covers both documents, so both count towards the
    // throughput.
    const std::size_t bytes = vop::canonical_json(request).size() + vop::canonical_json(result).size();
    for (auto _ : state) benchmark::DoNotOptimize(vop::receipt_digest(request, result));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["document_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReceiptDigest)->Unit(benchmark::kMillisecond);

void canonicalise_repeatedly(benchmark::State& state, const Json& value) {
    std::string out;
    for (auto _ : state) {
        // Clearing keeps the string's buffer, so later iterations mostly time the writing and not
        // the growth of the output.
        out.clear();
        vop::canonical_json(value, out);
        benchmark::DoNotOptimize(out.data());
    }
    // After the loop out still holds the last text, whose size stands for every iteration because
    // the value does not change.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_CanonicalJson(benchmark::State& state) { canonicalise_repeatedly(state, result_document()); }
BENCHMARK(BM_CanonicalJson)->Unit(benchmark::kMillisecond);

// The worst case: nothing but full-precision doubles.
void BM_CanonicalDoubles(benchmark::State& state) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Json values = Json::array();
    for (int i = 0; i < 50000; ++i) values.push_back(unit(rng));
    canonicalise_repeatedly(state, values);
}
BENCHMARK(BM_CanonicalDoubles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
