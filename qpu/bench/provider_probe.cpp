// provider_probe NAME OP [ARG]: opens the listed provider NAME, its credential from the file
// store, and prints one JSON line: describe, billing, estimate FILE, submit FILE, status ID,
// result ID FILE or cancel ID. FILE holds {"program": a vop.native/1 document, "shots",
// "seed"}. Every operation but describe runs after one describe. A failure prints {"error"}.
// `provider_probe bench` times the channels and the redaction against local fakes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "lib/redaction.hpp"
#include "probe_bench.hpp"
#include "open_provider/native_program.hpp"
#include "registry/config_files.hpp"
#include "registry/open_provider.hpp"

namespace {

using namespace vop::qpu;

// What a job file holds once checked. An absent seed stays distinct from a seed of 0.
struct Job {
    NativeProgram program;
    std::uint64_t shots = 1024;
    std::optional<std::uint64_t> seed;
};

// Reads and checks a job file in the order program, shots, seed, and stops at the first fault.
// Each error starts with the path, so the printed line says which file to mend.
vop::Result<Job> read_job(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return vop::Error{path + ": cannot be read"};
    Json doc;
    try {
        // The parser throws on bad text; the catch turns that into an ordinary error, so the
        // caller has one kind of failure to handle.
        doc = Json::parse(in);
    } catch (const std::exception& e) {
        return vop::Error{path + ": not JSON: " + e.what()};
    }
    if (!doc.is_object() || !doc.contains("program")) return vop::Error{path + ": a job file holds a \"program\""};
    auto program = read_native_document(doc["program"]);
    if (!program) return vop::Error{path + ": " + program.error()};
    Job job{std::move(program).value(), 1024, std::nullopt};
    if (doc.contains("shots")) {
        // The unsigned test refuses negative numbers, fractions, strings and null. Even 10.0 is
        // refused, since it parses as a floating-point number. Zero needs its own test.
        if (!doc["shots"].is_number_unsigned() || doc["shots"] == 0) return vop::Error{path + ": \"shots\" is a whole number above 0"};
        job.shots = doc["shots"].get<std::uint64_t>();
    }
    // A null seed counts as absent, whereas a null shots is refused above.
    if (doc.contains("seed") && !doc["seed"].is_null()) {
        if (!doc["seed"].is_number_unsigned()) return vop::Error{path + ": \"seed\" is a whole number"};
        job.seed = doc["seed"].get<std::uint64_t>();
    }
    return job;
}

// Tests for presence, not for the value, so an optional holding 0 prints 0 and only an empty one
// prints null.
Json optional_json(const auto& value) { return value ? Json(*value) : Json(nullptr); }

Json money_json(const std::optional<Money>& m) {
    if (!m) return nullptr;
    return Json{{"amount", m->amount}, {"currency", m->currency}};
}

// Each kind has its own set of keys, so a reader can tell a free device from one whose price is
// unknown: the latter prints both free and priced as false.
Json billing_json(const Billing& b) {
    switch (b.kind) {
        case Billing::Kind::Free: return Json{{"free", true}};
        case Billing::Kind::Priced: return Json{{"unit", b.unit}, {"price", b.price}, {"currency", b.currency}};
        case Billing::Kind::NoPrice: return Json{{"free", false}, {"priced", false}};
        case Billing::Kind::Note: return Json{{"note", b.note}};
    }
    return nullptr;
}

// The one JSON line of the operation, or the failure's display.
vop::Result<Json> run(ProviderClient& client, const std::string& op, const std::vector<std::string>& args) {
    auto fail = [](const ProviderError& e) { return vop::Result<Json>(vop::Error{e.display()}); };
    // Checks only the least number of arguments and ignores extra ones. For result with one
    // argument it gives "result needs 2 arguments".
    auto need = [&](std::size_t n) -> vop::Status {
        if (args.size() < n) return vop::Error{op + " needs " + std::to_string(n) + " argument" + (n > 1 ? "s" : "")};
        return {};
    };
    // Comes before the operation's name is looked at, so a provider that cannot describe itself
    // fails each operation with that error, even a misspelt one.
    auto described = client.describe();
    if (!described) return fail(described.error());
    if (op == "describe") return description_document(described.value());
    if (op == "billing") {
        auto s = client.billing();
        if (!s) return fail(s.error());
        const auto& b = s.value();
        return Json{{"source", b.source}, {"calibration", optional_json(b.calibration)}, {"billing", billing_json(b.billing)},
                    {"device", b.device}, {"free_tier", b.free_tier ? *b.free_tier : Json(nullptr)}};
    }
    if (op == "status" || op == "cancel") {
        // The count is checked before args[0] is read, and before the provider is asked to cancel
        // or report anything.
        if (auto ok = need(1); !ok) return vop::Error{ok.error()};
        if (op == "cancel") {
            auto c = client.cancel(args[0]);
            if (!c) return fail(c.error());
            return Json{{"cancelled", true}};
        }
        auto s = client.status(args[0]);
        if (!s) return fail(s.error());
        // Indexed by the numeric value of the status kind, so the words must stay in the order of
        // that enumeration, and a new kind needs a word here.
        const char* words[] = {"waiting", "done", "ended"};
        return Json{{"status", words[static_cast<int>(s.value().kind)]}, {"state", s.value().state}, {"reason", s.value().reason}};
    }
    if (op == "estimate" || op == "submit" || op == "result") {
        // For result the job ID comes first and the file second, so the file is args[1] and two
        // arguments are needed; the other two take the file as args[0].
        const std::size_t at = op == "result" ? 1 : 0;
        if (auto ok = need(at + 1); !ok) return vop::Error{ok.error()};
        auto job = read_job(args[at]);
        if (!job) return vop::Error{job.error()};
        const auto& j = job.value();
        if (op == "submit") {
            auto id = client.submit_seeded(j.program, j.shots, j.seed);
            if (!id) return fail(id.error());
            return Json{{"job", id.value()}};
        }
        if (op == "estimate") {
            auto e = client.estimate(j.program, j.shots);
            if (!e) return fail(e.error());
            // No estimate is a valid answer and prints null; it is not reported as an error.
            if (!e.value()) return Json(nullptr);
            const auto& v = *e.value();
            return Json{{"seconds", optional_json(v.seconds)}, {"amount", v.money ? Json(v.money->amount) : Json(nullptr)},
                        {"currency", v.money ? Json(v.money->currency) : Json(nullptr)}, {"unit", optional_json(v.unit)},
                        {"note", optional_json(v.note)}, {"free", v.free}, {"at_least", v.at_least}};
        }
        // The program and shots are read again from the file because the client needs them along
        // with the ID; the file's seed plays no part here.
        auto r = client.result(args[0], j.program, j.shots);
        if (!r) return fail(r.error());
        return Json{{"counts", r.value().counts}, {"calibration", optional_json(r.value().calibration)},
                    {"energy_kwh", optional_json(r.value().energy_kwh)}, {"charge", money_json(r.value().charge)}};
    }
    return vop::Error{"the operations are describe, billing, estimate FILE, submit FILE, status ID, result ID FILE and cancel ID"};
}

}  // namespace

// Exits with 0 on success, 1 after printing an error as JSON, and 2 for too few arguments, where
// the usage goes to standard error. The bench run returns its own code.
int main(int argc, char** argv) {
    // Only a lone "bench" starts the timings, so a provider of that name can still be reached by
    // giving an operation after it.
    if (argc == 2 && std::string(argv[1]) == "bench") return run_probe_bench();
    if (argc < 3) {
        std::cerr << "usage: provider_probe NAME describe|billing|estimate FILE|submit FILE|status ID|result ID FILE|cancel ID\n";
        return 2;
    }
    const std::string name = argv[1], op = argv[2];
    std::vector<std::string> args(argv + 3, argv + argc);
    // Invalid UTF-8 in a provider's words is replaced instead of making the dump throw, so a line
    // is still printed.
    auto say = [](const Json& line) { std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n"; };
    auto list = read_provider_list();
    // The comma prints the line first and then makes 1 the value returned.
    if (!list) return say(Json{{"error", list.error()}}), 1;
    const ProviderEntry* entry = nullptr;
    // The pointer refers into list, which must therefore outlive it. The loop does not stop at a
    // match, so the last of several equal names is taken.
    for (const auto& e : list.value().entries)
        if (e.name == name) entry = &e;
    if (!entry) return say(Json{{"error", "no provider " + Json(name).dump() + " in " + list.value().path.string()}}), 1;
    auto config = config_dir();
    if (!config) return say(Json{{"error", "no configuration directory: set XDG_CONFIG_HOME or HOME"}}), 1;
    FileCredentialStore store(*config / "vop" / "rodavar-provider-credentials");
    auto opened = open_provider_client(*entry, store);
    if (!opened) return say(Json{{"error", opened.error()}}), 1;
    auto line = run(*opened.value().client, op, args);
    // A failure may quote text that came from the provider, so the secrets loaded for this entry
    // are redacted from it before printing.
    if (!line) return say(Json{{"error", redact_secrets(line.error(), opened.value().secrets)}}), 1;
    say(line.value());
    return 0;
}
