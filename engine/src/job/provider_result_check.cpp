/*
 * Judges a provider job's result against its request and against itself, gathering problem words
 * instead of stopping at the first. check_provider_job_result drives the rest in three depths. A
 * result of another method leaves after a look at its accuracy class. One with neither
 * counts_source nor execution leaves after its class, provider name, shots and counts are checked.
 * A stated one goes on to the shape of its members, its counts source, its execution statement,
 * the program digest and the cost flags. The helpers treat an absent member and one of the wrong
 * type alike, as a failed test.
 */
#include "job/provider_result_check.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/double_text.hpp"
#include "job/documents.hpp"
#include "job/provider_execution.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> string_at(const Json& root, std::initializer_list<const char*> path) {
    const Json* v = json_at(root, path);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<double> number_of(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// 3.0 passes and 3.5 does not. Infinity is tested for first, since trunc leaves it unchanged and
// it would count as whole.
bool whole_at_least(const Json* v, double x) {
    auto d = number_of(v);
    return d && std::isfinite(*d) && std::trunc(*d) == *d && *d >= x;
}

bool non_negative_whole(const Json* v) { return whole_at_least(v, 0.0); }

// The upper bound is 2^53 - 1, up to which a double holds each whole number exactly, so the later
// cast to an integer loses nothing. A listed count of 0 is refused.
bool count_value(const Json& v) {
    auto d = number_of(&v);
    return d && std::isfinite(*d) && *d >= 1 && std::trunc(*d) == *d && *d <= 9007199254740991.0;
}

bool digest_text(const Json* v) {
    if (!v || !v->is_string()) return false;
    const std::string& s = v->get_ref<const std::string&>();
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool basis_name(const Json* v) {
    return v && v->is_string() && (*v == "rzsxxcz" || *v == "prxcz" || *v == "gpizz" || *v == "prxrzxx");
}

bool nonempty_string(const Json* v) { return v && v->is_string() && !v->get_ref<const std::string&>().empty(); }

using u128 = unsigned __int128;

// A whole double that fits, as a 128-bit count.
u128 as_u128(double d) { return d <= 0 ? 0 : static_cast<u128>(d); }

// Requires the listed counts plus the omitted shots to equal shots. With {"00": 600, "11": 400},
// 24 omitted and 1024 shots, 1000 + 24 = 1024 holds; a figure that is absent or not a whole number
// fails.
bool counts_reconcile(const Json& result) {
    const Json* counts = json_at(result, {"counts"});
    if (!counts || !counts->is_object()) return false;
    // The first key sets the width for the rest, so "01" beside "011" fails. Empty counts pass the
    // loop with a sum of 0.
    std::size_t width = counts->empty() ? 0 : counts->begin().key().size();
    u128 sum = 0;
    for (auto it = counts->begin(); it != counts->end(); ++it) {
        const std::string& key = it.key();
        if (key.size() != width || key.find_first_not_of("01") != std::string::npos) return false;
        if (!count_value(*it)) return false;
        sum += static_cast<u128>(it->get<double>());
    }
    const Json* omitted = json_at(result, {"omitted_shots"});
    const Json* distinct = json_at(result, {"distinct_outcomes"});
    const Json* shots = json_at(result, {"shots"});
    if (!non_negative_whole(omitted) || !non_negative_whole(distinct) || !whole_at_least(shots, 1)) return false;
    const double od = omitted->get<double>(), td = shots->get<double>();
    const u128 limit = static_cast<u128>(1) << 127;
    // Doubles past 2^128 saturate: such a figure can never reconcile.
    if (od >= 3.4e38 || td >= 3.4e38) return false;
    const u128 o = as_u128(od), t = as_u128(td);
    // Below 2^127 the addition cannot wrap, as the sum of the listed counts is small beside that.
    // From there on the difference is compared instead, with t >= o tested first because unsigned
    // subtraction would wrap.
    if (o < limit && t < limit) {
        if (sum + o != t) return false;
    } else if (!(t >= o && t - o < limit && t - o == sum)) {
        return false;
    }
    const double n = static_cast<double>(counts->size());
    const double d = distinct->get<double>();
    // With nothing omitted, the distinct outcomes must be as many as those listed. Shots may be
    // omitted only when exactly 65536 outcomes are listed and the distinct figure is larger.
    if (o == 0) return d == n;
    return counts->size() == 65536 && d > n;
}

// The verdict comes back through passes. A planner choice of "provider:x" proposes the name x; a
// string in the request's own provider member replaces it. With no such member, or a null one, the
// planner's name stands only if the contract's providers is "allowed". A missing name on either
// side fails.
std::string named_provider_problem(const Json& request, const Json& result, bool& passes) {
    std::optional<std::string> named;
    if (auto choice = string_at(result, {"planner", "choice"}); choice && choice->size() >= 9 && choice->rfind("provider:", 0) == 0)
        named = choice->substr(9);
    const bool allowed = string_at(request, {"contract", "providers"}) == std::optional<std::string>("allowed");
    if (request.is_object() && request.contains("provider")) {
        const Json& p = request["provider"];
        if (p.is_null() && allowed) {
        } else if (p.is_string()) {
            named = p.get<std::string>();
        } else {
            named.reset();
        }
    } else if (!allowed) {
        named.reset();
    }
    auto name = string_at(result, {"provider", "name"});
    passes = name && named && *name == *named;
    return {};
}

}  // namespace

// Numbers are compared before types, because the library gives 1024 and 1024.0 different types and
// they must be equal here.
bool same_json_value(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_json_value(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !same_json_value(*it, *other)) return false;
        }
        return true;
    }
    return a == b;
}

// Where names are present, each physical qubit that the compiled program or its layouts mention
// must have one. Their absence fails only for a client-stated cloud-tasks or prx-circuits result.
bool check_qubit_names(const Json& compiled, const std::optional<std::string>& kind, const std::optional<std::string>& stated_by) {
    const Json* names = json_at(compiled, {"qubit_names"});
    if (!names) return !(stated_by == std::optional<std::string>("client") && (kind == std::optional<std::string>("cloud-tasks") ||
                                                                                 kind == std::optional<std::string>("prx-circuits")));
    if (!names->is_object()) return false;
    if (auto text = string_at(compiled, {"qasm3"})) {
        for (std::size_t i = text->find('$'); i != std::string::npos; i = text->find('$', i + 1)) {
            std::size_t j = i + 1;
            while (j < text->size() && (*text)[j] >= '0' && (*text)[j] <= '9') ++j;
            if (j == i + 1) continue;
            std::uint64_t value = 0;
            // The digits go through an integer so that "$07" is looked up as "7". A number past 64
            // bits gives an error code and fails the check.
            auto [end, ec] = std::from_chars(text->data() + i + 1, text->data() + j, value);
            if (ec != std::errc() || end != text->data() + j) return false;
            if (!names->contains(std::to_string(value))) return false;
        }
    }
    for (auto it = names->begin(); it != names->end(); ++it) {
        const std::string& key = it.key();
        // Plain decimal without leading zeros, "0" but not "07", so that one qubit has one key and
        // the lookups above and below can meet it.
        if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos || (key.size() > 1 && key[0] == '0')) return false;
        if (!nonempty_string(&*it)) return false;
    }
    for (const char* list : {"layout", "final_layout"}) {
        const Json* places = json_at(compiled, {list});
        // A list that is missing is passed over here; check_provider_job_result has required both
        // to be arrays before it calls this.
        if (!places || !places->is_array()) continue;
        for (const auto& p : *places) {
            if (!p.is_number() || !names->contains(double_plain_text(p.get<double>()))) return false;
        }
    }
    return true;
}

ProviderResultFindings check_provider_job_result(const Json& request, const Json& result) {
    ProviderResultFindings out;
    auto add = [&](const char* word) {
        if (std::find(out.problems.begin(), out.problems.end(), word) == out.problems.end()) out.problems.push_back(word);
    };
    const auto cls = string_at(result, {"accuracy", "class"});
    if (!result.is_object() || string_at(result, {"method"}) != std::optional<std::string>("provider")) {
        if (cls && (*cls == "simulated" || *cls == "measured")) add("provider_class");
        return out;
    }
    const bool stated = result.contains("counts_source") || result.contains("execution");
    const auto provenance = string_at(result, {"provider", "provenance"});
    const auto kind = string_at(result, {"provider", "kind"});
    const Json* approximate = json_at(result, {"accuracy", "approximate"});
    const std::optional<std::string> read_as = provenance ? provenance_class(*provenance) : std::nullopt;

    // The earlier form is expected to say "measured" whatever ran. In the stated form the class
    // follows the provenance, and one that does not read leaves no expected class, so the test
    // fails.
    const std::optional<std::string> expected_class = stated ? read_as : std::optional<std::string>("measured");
    // The member may be absent or true, the latter only on a stated, simulated result; a written
    // false fails.
    const bool approximate_ok = !approximate || (approximate->is_boolean() && approximate->get<bool>() && stated &&
                                                 cls == std::optional<std::string>("simulated"));
    if (!(cls && expected_class && *cls == *expected_class && approximate_ok)) add("provider_class");

    bool provider_ok = false;
    named_provider_problem(request, result, provider_ok);
    if (!provider_ok) add("request_provider");

    // A request that gives no shots, or null, is held to 1024.
    Json asked_shots = 1024;
    if (request.is_object() && request.contains("shots") && !request["shots"].is_null()) asked_shots = request["shots"];
    if (!result.contains("shots") || !same_json_value(result["shots"], asked_shots)) add("request_shots");

    if (!counts_reconcile(result)) add("counts");

    Json description = Json::object();
    description["form"] = stated ? "stated" : "earlier";
    description["class"] = cls ? Json(*cls) : Json(nullptr);
    description["read_as"] = read_as ? Json(*read_as) : Json(nullptr);
    description["provenance"] = provenance ? Json(*provenance) : Json(nullptr);
    description["kind"] = kind ? Json(*kind) : Json(nullptr);
    // The earlier form ends here, since the members checked below are not asked of it.
    if (!stated) {
        if (cls == std::optional<std::string>("measured") && read_as == std::optional<std::string>("simulated"))
            description["note"] =
                "of the earlier form, whose class is measured whatever ran: its provenance is a simulator's or an emulator's, so "
                "read it as simulated";
        description["note_unstated"] =
            "of the earlier form: it states neither where its counts come from nor what was set at the provider";
        out.provider = std::move(description);
        return out;
    }

    // Absent members read as null, so the lookups below find nothing instead of indexing a missing
    // key.
    static const Json null_json;
    const Json& provider = result.contains("provider") ? result["provider"] : null_json;
    const Json& compiled = result.contains("compiled") ? result["compiled"] : null_json;
    const Json& execution = result.contains("execution") ? result["execution"] : null_json;
    const auto stated_by = string_at(result, {"execution", "stated_by"});
    // Called where it is defined, so that the first failed test leaves it and all of them share
    // one problem word.
    const bool members_ok = [&] {
        for (const char* name : {"name", "kind", "protocol", "device"})
            if (!nonempty_string(json_at(provider, {name}))) return false;
        if (!read_as) return false;
        if (!digest_text(json_at(provider, {"describe"})) || !whole_at_least(json_at(provider, {"qubits"}), 1)) return false;
        const Json* calibration = json_at(result, {"calibration"});
        if (!calibration || !(calibration->is_string() || calibration->is_null())) return false;
        if (!basis_name(json_at(compiled, {"basis"})) || !json_at(provider, {"basis"}) || *json_at(provider, {"basis"}) != *json_at(compiled, {"basis"}))
            return false;
        if (!digest_text(json_at(compiled, {"program"})) || !string_at(compiled, {"qasm3"})) return false;
        for (const char* name : {"native_gates", "two_qubit_gates", "swaps"})
            if (!non_negative_whole(json_at(compiled, {name}))) return false;
        for (const char* name : {"layout", "final_layout"}) {
            const Json* list = json_at(compiled, {name});
            if (!list || !list->is_array()) return false;
            for (const auto& e : *list)
                if (!non_negative_whole(&e)) return false;
        }
        if (!string_at(compiled, {"checked"})) return false;
        if (!check_qubit_names(compiled, kind, stated_by)) return false;
        if (!nonempty_string(json_at(result, {"job", "id"})) || !whole_at_least(json_at(result, {"job", "polls"}), 0)) return false;
        for (auto path : {std::pair{"ideal", "computed"}, std::pair{"cost", "free"}, std::pair{"cost", "confirmed"}}) {
            const Json* v = json_at(result, {path.first, path.second});
            if (!v || !v->is_boolean()) return false;
        }
        const Json* estimate = json_at(result, {"cost", "estimate"});
        if (!estimate || !estimate->is_object()) return false;
        const Json* charged = json_at(result, {"cost", "charged"});
        // A charge that does not read is carried as written, with the sentence that says so.
        const bool charge_said = string_at(result, {"cost", "unconfirmed_charge"}).has_value();
        // A charge must be present: null, an object whose amount and currency are both strings,
        // or, with the unconfirmed_charge sentence beside it, any value at all.
        if (!charged || !(charged->is_null() || charge_said ||
                          (charged->is_object() && string_at(*charged, {"amount"}) && string_at(*charged, {"currency"}))))
            return false;
        if (!string_at(result, {"energy", "unmetered"})) return false;
        if (json_at(result, {"energy", "service_kwh"}) && !string_at(result, {"energy", "service_kwh_is"})) return false;
        if (string_at(result, {"schema"}) != std::optional<std::string>("vop.rodavar.job-result/1")) return false;
        if (string_at(result, {"engine", "name"}) != std::optional<std::string>("vop-quantum")) return false;
        return string_at(result, {"engine", "version"}).has_value();
    }();
    if (!members_ok) add("provider_members");

    const bool on_silicon = provenance == std::optional<std::string>("silicon");
    // For a kind without a built-in client there is no expectation, and any counts source that
    // parses passes.
    const auto expected = kind ? expected_statements(*kind, on_silicon, execution) : std::nullopt;
    const auto source = string_at(result, {"counts_source"});
    const auto source_value = source ? parse_counts_source(*source) : std::nullopt;
    if (!source_value || (expected && std::find(expected->sources.begin(), expected->sources.end(), *source_value) ==
                                          expected->sources.end()))
        add("counts_source");

    // A result with counts_source but no execution fails here, since null is not an object.
    bool execution_ok = static_cast<bool>(read_execution(execution));
    if (execution_ok) {
        if (expected) {
            // "nobody" passes on its form alone. Otherwise the statement, without its free-text
            // note, must equal one of those expected; these are all stated by the client, so a
            // provider's statement fails for a built-in kind.
            if (stated_by != std::optional<std::string>("nobody")) {
                Json bare = execution;
                bare.erase("note");
                execution_ok = std::any_of(expected->statements.begin(), expected->statements.end(),
                                           [&](const Json& s) { return same_json_value(bare, s); });
            }
        } else if (kind && (*kind == "http" || *kind == "process")) {
            execution_ok = stated_by == std::optional<std::string>("provider") || stated_by == std::optional<std::string>("nobody");
        }
    }
    if (!execution_ok) add("execution");

    // Recomputed only if the stated digest has the right form; otherwise provider_members already
    // covers it.
    if (digest_text(json_at(compiled, {"program"})))
        if (auto text = string_at(compiled, {"qasm3"}); text && hex_digest(blake3(*text)) != compiled["program"].get<std::string>())
            add("compiled_program");

    if (const Json* cost = json_at(result, {"cost"})) {
        const Json* free = json_at(*cost, {"free"});
        const Json* confirmed = json_at(*cost, {"confirmed"});
        const bool same = free && confirmed && free->is_boolean() && confirmed->is_boolean() && *free == *confirmed;
        const Json* by = json_at(*cost, {"confirmed_by"});
        // Without confirmed_by, free and confirmed must differ: a free run carries no confirmation
        // and a charged one does. With it, the value must be "submit", confirmed true and free
        // false.
        bool ok = by ? (by->is_string() && *by == "submit" && confirmed && *confirmed == Json(true) && !same) : !same;
        if (!ok) add("cost_confirmation");
    }

    description["counts_source"] = result.contains("counts_source") ? result["counts_source"] : Json(nullptr);
    description["execution"] = execution;
    description["approximate"] = approximate && approximate->is_boolean() && approximate->get<bool>();
    out.provider = std::move(description);
    return out;
}

}  // namespace vop
