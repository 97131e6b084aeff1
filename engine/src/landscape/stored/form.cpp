/*
 * Decides whether a stored landscape request and result have the form the rules demand, and reads
 * the small values inside them: temperatures, seeds, state texts and hashes. Each failing check
 * appends its "rule N: ..." text to one shared list and the walk goes on, so a document can gather
 * several problems at once. A request can be checked alone, or together with its result. With a
 * result, the answer's operation is settled first among the answer's own checks, because it
 * decides which member form applies, and the kernel-parity pairs drawn from that member then feed
 * the parity, demotion, capacity and audit rules. The operation-specific checks run last, on the
 * same list.
 */
#include "landscape/stored/form.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "landscape/job/record.hpp"
#include "landscape/stored/answer.hpp"
#include "landscape/stored/json_reading.hpp"

namespace vop::landscape {

namespace stored_form_detail {

// One tag serves three places: the request's optional protocol and the result's protocol and
// schema. Changing it makes documents stored under the old tag fail rules 2 and 3.
constexpr const char* kTag = "vop.rodavar.landscape/1";

// A null pointer or a value that is not a string gives false, so callers can pass a lookup's
// outcome directly and a missing member fails like a wrong one. The match is exact, case included.
bool one_of(const StoredJson* value, std::initializer_list<const char*> texts) {
    if (!value || !value->is_string()) return false;
    const auto& s = value->get_ref<const std::string&>();
    return std::any_of(texts.begin(), texts.end(), [&s](const char* t) { return s == t; });
}

bool is_parity(const StoredJson* value) { return one_of(value, {"bit-exact", "statistical", "reference", "uncertified"}); }
bool is_kernel(const StoredJson* value) { return one_of(value, {kSettleKernel, kSampleKernel}); }

// An object whose member names are exactly `names` (any order).
bool has_exactly(const StoredJson* value, std::initializer_list<const char*> names) {
    // Equal sizes with each name present leave no room for an extra member: {"id", "polls", "x"}
    // has three against two wanted. This holds only while `names` repeats nothing. Callers index
    // members by name after this test, which is sound only because it has proved them present.
    if (!value || !value->is_object() || value->size() != names.size()) return false;
    return std::all_of(names.begin(), names.end(), [value](const char* n) { return value->contains(n); });
}

// Whole is judged by value, so 3.0 counts as 3. The comparison is made in double, and a missing
// value is false.
bool whole_at_least(const StoredJson* value, double low) {
    return value && is_whole_number(*value) && value->get<double>() >= low;
}

// Takes digits, or digits on both sides of one point: "12" and "0.50" pass, while ".5", "5.", "-1"
// and "1e3" do not. A second point fails as a non-digit in the part after the first.
bool is_decimal_amount(const StoredJson* value) {
    if (!value || !value->is_string()) return false;
    const auto& s = value->get_ref<const std::string&>();
    const std::size_t point = s.find('.');
    const auto digits = [](std::string_view part) {
        // The empty test is needed because all_of over nothing is true, which would let "5."
        // through.
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (point == std::string::npos) return digits(s);
    return digits(std::string_view(s).substr(0, point)) && digits(std::string_view(s).substr(point + 1));
}

bool non_empty_text(const StoredJson* value) { return value && value->is_string() && !value->get_ref<const std::string&>().empty(); }

// The result's provider has to carry the very name the request gave, and its describe has to be a
// hash of 64 lowercase hex digits. The exact-members test comes first because the lines after it
// index without looking.
bool provider_of_form(const StoredJson* provider, const StoredJson* wanted_name) {
    if (!has_exactly(provider, {"name", "kind", "protocol", "device", "provenance", "describe"})) return false;
    if (!wanted_name || !wanted_name->is_string() || (*provider)["name"] != *wanted_name) return false;
    if (!one_of(&(*provider)["kind"], {"process", "http"})) return false;
    if (!one_of(&(*provider)["protocol"], {"vop.rodavar.provider/1"})) return false;
    if (!non_empty_text(&(*provider)["device"])) return false;
    const StoredJson& provenance = (*provider)["provenance"];
    if (!provenance.is_string()) return false;
    const auto& p = provenance.get_ref<const std::string&>();
    // With no colon, find gives npos and the head is the whole text, so "simulator" and
    // "simulator:abc" both pass. "silicon" is compared whole instead, so "silicon:abc" is refused.
    const std::string head = p.substr(0, p.find(':'));
    if (p != "silicon" && head != "simulator" && head != "emulator") return false;
    return is_hex64((*provider)["describe"]);
}

bool cost_of_form(const StoredJson* cost) {
    if (!has_exactly(cost, {"free", "estimate", "charged", "confirmed"})) return false;
    const StoredJson& free = (*cost)["free"];
    const StoredJson& confirmed = (*cost)["confirmed"];
    // Exactly one of the two flags may be true: a free job is not confirmed, and one that is not
    // free must be. Both true or both false is refused.
    if (!free.is_boolean() || !confirmed.is_boolean() || free.get<bool>() == confirmed.get<bool>()) return false;
    if (!(*cost)["estimate"].is_object()) return false;
    const StoredJson& charged = (*cost)["charged"];
    // A null charge is accepted whatever `free` says; any other value must be a decimal amount
    // with a currency that is not empty.
    if (charged.is_null()) return true;
    return has_exactly(&charged, {"amount", "currency"}) && is_decimal_amount(&charged["amount"]) &&
           non_empty_text(&charged["currency"]);
}

// An id is the class, a colon and a name of at least one character, 64 characters in all at most.
// For class "cpu" the shortest is five long, such as "cpu:x".
bool member_id_of_form(const StoredJson* id, const std::string& cls) {
    if (!id || !id->is_string()) return false;
    const auto& s = id->get_ref<const std::string&>();
    // The length test must stay ahead of the index at `cls.size()`: it guarantees that the colon's
    // place and one character after it exist.
    if (s.size() > 64 || s.size() < cls.size() + 2 || s.compare(0, cls.size(), cls) != 0 || s[cls.size()] != ':')
        return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(cls.size() + 1), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    });
}

// The list must have an entry, and a kernel may stand in it once only. Since only two kernel names
// are accepted, a passing list has one or two entries.
bool kernels_of_form(const StoredJson* kernels) {
    if (!kernels || !kernels->is_array() || kernels->empty()) return false;
    std::vector<std::string> seen;
    for (const auto& entry : *kernels) {
        if (!has_exactly(&entry, {"kernel", "parity"}) || !is_kernel(&entry["kernel"]) || !is_parity(&entry["parity"]))
            return false;
        // Reading it as a string is sound here because the kernel test above has already required
        // one.
        const std::string k = entry["kernel"].get<std::string>();
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) return false;
        seen.push_back(k);
    }
    return true;
}

// A capacity's known name and the least value a certified member may state for it. The tables
// below serve twice: their names decide the form, their floors decide rule 8.
struct CapacityFloor {
    const char* name;
    double floor;  // negative: none
};
// chains_per_call has -1 so that the name is known to the form check while no value of it counts
// as under a floor.
constexpr CapacityFloor kTopCapacity[] = {{"cells", 32},          {"couplings", 992}, {"table_entries", 31},
                                          {"uncertain_span", 61}, {"sweeps", 5000},   {"chains_per_call", -1}};
constexpr CapacityFloor kZoneCapacity[] = {{"field", 40}, {"field_bound", 41}, {"cost", 8}};

// A zone may give any part of the known names, but at least one, and no unknown name. Values need
// only be whole and not negative here; the floors are judged apart, since they bind certified
// members only.
bool zone_of_form(const StoredJson& zone) {
    if (!zone.is_object() || zone.empty()) return false;
    for (auto it = zone.begin(); it != zone.end(); ++it) {
        const bool known = std::any_of(std::begin(kZoneCapacity), std::end(kZoneCapacity),
                                       [&it](const CapacityFloor& f) { return it.key() == f.name; });
        if (!known || !whole_at_least(&it.value(), 0)) return false;
    }
    return true;
}

bool capacity_of_form(const StoredJson& capacity) {
    if (!capacity.is_object() || capacity.empty()) return false;
    for (auto it = capacity.begin(); it != capacity.end(); ++it) {
        // These two names hold a nested zone with its own table, so they are handled before the
        // lookup among the top names, which does not list them.
        if (it.key() == "at_zero" || it.key() == "above_zero") {
            if (!zone_of_form(it.value())) return false;
            continue;
        }
        const bool known = std::any_of(std::begin(kTopCapacity), std::end(kTopCapacity),
                                       [&it](const CapacityFloor& f) { return it.key() == f.name; });
        if (!known || !whole_at_least(&it.value(), 0)) return false;
    }
    return true;
}

// A value that is absent or not a number is not under the floor; its form is another check's
// concern. For sweeps, 4999 is under and 5000 is not.
bool below_floor(const StoredJson& object, const CapacityFloor& f) {
    const StoredJson* v = json_at(object, f.name);
    return f.floor >= 0 && v && v->is_number() && v->get<double>() < f.floor;
}

// Looks through the top table and then both zones, and stops at the first value under its floor.
// It is also called on a capacity that failed its form, so it tests for objects itself.
bool capacity_under_floor(const StoredJson& capacity) {
    if (!capacity.is_object()) return false;
    for (const auto& f : kTopCapacity)
        if (below_floor(capacity, f)) return true;
    for (const char* zone : {"at_zero", "above_zero"}) {
        const StoredJson* z = json_at(capacity, zone);
        if (!z || !z->is_object()) continue;
        for (const auto& f : kZoneCapacity)
            if (below_floor(*z, f)) return true;
    }
    return false;
}

// Each entry needs a string member and a string why. Other members are let through, and either
// text may be empty. An empty list is refused: a result with no refusals leaves the member out.
bool refusals_of_form(const StoredJson& refusals) {
    if (!refusals.is_array() || refusals.empty()) return false;
    return std::all_of(refusals.begin(), refusals.end(), [](const StoredJson& r) {
        const StoredJson* m = json_at(r, "member");
        const StoredJson* w = json_at(r, "why");
        return m && m->is_string() && w && w->is_string();
    });
}

bool any_parity(const std::vector<KernelParity>& pairs, std::string_view parity) {
    return std::any_of(pairs.begin(), pairs.end(), [parity](const KernelParity& p) { return p.parity == parity; });
}

}  // namespace stored_form_detail

// The order of the tests decides when several members are present: an answer with both lines and
// state is a replay. Rows with a target are a comparison, rows without one a sweep. A result that
// is not an object has no operation.
std::optional<std::string> answer_operation(const StoredJson& result) {
    if (!result.is_object()) return std::nullopt;
    if (result.contains("lines")) return "replay";
    if (result.contains("rows")) return result.contains("target") ? "compare" : "sweep";
    if (result.contains("state")) return "run";
    return std::nullopt;
}

// A run or replay states its one kernel and parity on the member itself; a sweep or comparison
// lists them under "kernels". Entries without a string parity are skipped, so the pairs can be
// fewer than the entries, or none, when the member's form is broken.
std::vector<KernelParity> member_kernel_parities(const StoredJson& member, bool single) {
    std::vector<KernelParity> pairs;
    const auto pair_of = [&pairs](const StoredJson& entry) {
        const StoredJson* parity = json_at(entry, "parity");
        if (!parity || !parity->is_string()) return;
        const StoredJson* kernel = json_at(entry, "kernel");
        // A missing kernel becomes an empty name and the pair is kept, so the parity rules still
        // see its parity.
        pairs.push_back({kernel && kernel->is_string() ? kernel->get<std::string>() : std::string(),
                         parity->get<std::string>()});
    };
    if (single) {
        pair_of(member);
    } else if (const StoredJson* kernels = json_at(member, "kernels"); kernels && kernels->is_array()) {
        for (const auto& entry : *kernels) pair_of(entry);
    }
    return pairs;
}

bool is_whole_number(const StoredJson& value) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    // The finite test is needed because infinity equals its own truncation and would pass as
    // whole.
    return std::isfinite(v) && v == std::trunc(v);
}

// Takes a JSON number or a plain decimal text. Zero is allowed, and otherwise nothing below
// 0.000001: "0" and "0.000001" pass, "0.0000005" does not.
std::optional<double> temperature_of_form(const StoredJson& value) {
    double t = 0.0;
    if (value.is_number()) {
        t = value.get<double>();
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        // The decimal test narrows what from_chars would read by itself, such as "1e3", "inf" or
        // "-1".
        if (s.size() > 40 || !stored_form_detail::is_decimal_amount(&value)) return std::nullopt;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), t);
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Numbers reach this line with no sign test before it, so negative ones are turned away here.
    if (!std::isfinite(t) || !(t == 0.0 || t >= 0.000001)) return std::nullopt;
    return t;
}

std::optional<std::uint64_t> seed_of_form(const StoredJson& value) {
    if (value.is_number()) {
        if (!is_whole_number(value)) return std::nullopt;
        const double v = value.get<double>();
        // The bound is 2 to the 64th, which a double holds exactly, while the largest 64-bit
        // integer would round up to it. The test must precede the cast, as converting a double
        // outside the target's range is undefined.
        if (v < 0 || v >= 18446744073709551616.0) return std::nullopt;
        return static_cast<std::uint64_t>(v);
    }
    // Twenty characters is the length of the largest 64-bit value, 18446744073709551615, so longer
    // texts are refused before being parsed.
    if (!value.is_string() || value.get_ref<const std::string&>().size() > 20) return std::nullopt;
    return unsigned_decimal(value.get_ref<const std::string&>(), false);
}

// Writes one cell a character into the caller's buffer, which can be reused from line to line. An
// empty text or one over 4096 characters leaves `cells` untouched; a wrong character is found only
// at the end, after the cells have been overwritten, so they may be used only when this returns
// true.
bool read_state_text(std::string_view text, State& cells) {
    // Comparisons and no branch a character, which the compiler runs many cells at a time:
    // random states would mispredict every other branch.
    if (text.empty() || text.size() > 4096) return false;
    cells.resize(text.size());
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::int8_t* out = cells.data();
    const std::size_t n = text.size();
    std::uint8_t ok = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        const std::uint8_t plus = c == '+', minus = c == '-', zero = c == '0';
        // `ok` starts at 1 and one foreign character clears it for good, without leaving the loop.
        ok &= static_cast<std::uint8_t>(plus | minus | zero);
        // '+' gives 1 - 0 = 1, '-' gives 0 - 1 = -1 and '0' gives 0, so "+-0" becomes 1, -1, 0. A
        // foreign character also gives 0, which is why `ok` has to be kept beside the cells.
        out[i] = static_cast<std::int8_t>(plus - minus);
    }
    return ok != 0;
}

std::optional<State> parse_state_text(std::string_view text) {
    State cells;
    if (!read_state_text(text, cells)) return std::nullopt;
    return cells;
}

std::optional<State> parse_state_cells(const StoredJson& value) {
    if (!value.is_string()) return std::nullopt;
    return parse_state_text(value.get_ref<const std::string&>());
}

namespace stored_form_detail {

// An empty text passes, so the caller must check the length.
bool all_lower_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace stored_form_detail

bool is_hex16(std::string_view text) {
    // No early exit, so the sixteen compare at once: a replay's lines give two of these a line.
    if (text.size() != 16) return false;
    std::uint8_t all = 1;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The bitwise operators keep the loop free of short circuits. Uppercase digits clear `all`
        // as other characters do.
        all &= static_cast<std::uint8_t>((c >= '0' && c <= '9') | (c >= 'a' && c <= 'f'));
    }
    return all != 0;
}

bool is_hex64(const StoredJson& value) {
    if (!value.is_string()) return false;
    const auto& s = value.get_ref<const std::string&>();
    return s.size() == 64 && stored_form_detail::all_lower_hex(s);
}

// Shifts each cell up by one so that it fits an unsigned byte: -1, 0 and 1 become 0, 1 and 2.
std::vector<std::uint8_t> state_cell_bytes(const State& cells) {
    std::vector<std::uint8_t> bytes(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) bytes[i] = static_cast<std::uint8_t>(cells[i] + 1);
    return bytes;
}

// Each name must be present with a whole number of at least 0. Members beyond `names` are ignored,
// and with no names any object passes.
bool meter_reading_of_form(const StoredJson& value, const std::vector<std::string>& names) {
    if (!value.is_object()) return false;
    return std::all_of(names.begin(), names.end(),
                       [&value](const std::string& n) { return stored_form_detail::whole_at_least(json_at(value, n), 0); });
}

namespace stored_form_detail {

// Checks 3 to 11: the request's own members.
void request_checks(const StoredJson& request, std::vector<std::string>& out) {
    using namespace stored_form_detail;
    const auto record = [&out](const char* text) { out.emplace_back(text); };
    // Nothing can be looked up in a request that is not an object, so this one text stands for all
    // the checks on its members.
    if (!request.is_object()) {
        record("rule 3: the request is not an object");
    } else {
        const StoredJson* program = json_at(request, "program");
        // The limit is 4 times 1024 times 1024 bytes, counted on the decoded string. An empty
        // program passes this check.
        if (!program || !program->is_string() || program->get_ref<const std::string&>().size() > 4194304)
            record("rule 3: the request's program is not a string of at most 4,194,304 bytes");
        // From here on the members are optional: one that is not given passes, and one that is
        // given must have its form.
        if (const StoredJson* v = given(request, "seed"); v && !seed_of_form(*v))
            record("rule 3: the request's seed is of no form");
        if (const StoredJson* v = given(request, "temperature"); v && !temperature_of_form(*v))
            record("rule 3: the request's temperature is of no form");
        // The whole-number test comes first so that the reads as double happen only on numbers.
        if (const StoredJson* v = given(request, "seeds");
            v && !(is_whole_number(*v) && v->get<double>() >= 1 && v->get<double>() <= 100000))
            record("rule 3: the request's seeds are not from 1 to 100,000");
        if (const StoredJson* v = given(request, "temperatures");
            v && !(v->is_array() && !v->empty() && v->size() <= 64 &&
                   std::all_of(v->begin(), v->end(), [](const StoredJson& t) { return temperature_of_form(t).has_value(); })))
            record("rule 3: the request's temperatures are not 1 to 64 temperatures");
        if (const StoredJson* v = given(request, "parity"); v && !one_of(v, {"bit-exact", "statistical"}))
            record("rule 3: the request's parity is not bit-exact or statistical");
        if (const StoredJson* v = given(request, "protocol"); v && !one_of(v, {kTag}))
            record("rule 3: the request's protocol is not vop.rodavar.landscape/1");
        if (const StoredJson* v = given(request, "provider"); v && !non_empty_text(v))
            record("rule 3: the request's provider is not a string, not empty");
    }
}

// Checks 13 to 17: the provider-job members, which a result carries exactly when its request
// names a provider.
void provider_checks(const StoredJson& request, const StoredJson& result, std::vector<std::string>& out) {
    using namespace stored_form_detail;
    const auto record = [&out](const char* text) { out.emplace_back(text); };
    const bool result_object = result.is_object();
    const StoredJson* provider_name = given(request, "provider");
    if (!provider_name) {
        // Any one of the three is enough to fail, since they belong only to a job sent to a
        // provider.
        if (result_object && (result.contains("provider") || result.contains("job") || result.contains("cost")))
            record("rule 13: a job that names no provider carries a provider's members");
    } else {
        // The checks in this branch do not exclude each other: a result without a cost is recorded
        // here and again by the cost's own form check.
        if (!result_object || !result.contains("provider") || !result.contains("job") || !result.contains("cost"))
            record("rule 13: a provider's job lacks its provider, job or cost");
        if (!provider_of_form(json_at(result, "provider"), provider_name))
            record("rule 13: the provider is not of its form");
        const StoredJson* job = json_at(result, "job");
        // The exact-members test must come first: it refuses a null `job`, which the later terms
        // dereference.
        if (!has_exactly(job, {"id", "polls"}) || !non_empty_text(&(*job)["id"]) || !whole_at_least(&(*job)["polls"], 0))
            record("rule 13: the job is not an id and its polls");
        if (!cost_of_form(json_at(result, "cost")))
            record("rule 13: the cost is not of its form, or a run that is not free is not confirmed");
    }
}

}  // namespace stored_form_detail

// Judges a request before any result exists. Passing an empty object as the result adds nothing
// for a request that names no provider, while one that names a provider gets the rule 13 texts,
// and so is refused.
std::vector<std::string> landscape_request_refusals(const StoredJson& request) {
    using namespace stored_form_detail;
    std::vector<std::string> out;
    request_checks(request, out);
    // This host's document carries no provider members.
    provider_checks(request, StoredJson::object(), out);
    return out;
}

// An empty list means that no check failed. The texts come in the order of the checks below, not
// of their rule numbers. `lines` is only handed on to the answer checks at the end.
std::vector<std::string> verify_landscape_result(const StoredJson& request, const StoredJson& result,
                                                 ReplayLineRecompute* lines) {
    using namespace stored_form_detail;
    std::vector<std::string> out;
    const auto record = [&out](const char* text) { out.emplace_back(text); };
    const bool result_object = result.is_object();

    if (!result_object || !one_of(json_at(result, "protocol"), {kTag}) || !one_of(json_at(result, "schema"), {kTag}))
        record("rule 2: the result's protocol and schema are not each vop.rodavar.landscape/1");
    const StoredJson* engine = json_at(result, "engine");
    if (!engine || !one_of(json_at(*engine, "name"), {"vop-quantum"}) || !json_at(*engine, "version") ||
        !(*engine)["version"].is_string())
        record("rule 2: the result's engine is not vop-quantum with a version");

    request_checks(request, out);

    if (!non_empty_text(json_at(result, "label"))) record("rule 5: the label is not a string, not empty");

    provider_checks(request, result, out);

    const auto op = answer_operation(result);
    // Without an operation the member's expected form is unknown, so the walk ends here with what
    // it has found. Past this point the result is certain to be an object, which the direct
    // `contains` calls further down rely on.
    if (!op) {
        record("rule 4: the answer is of no operation: it has none of lines, rows and state");
        return out;
    }
    const bool single = *op == "run" || *op == "replay";
    const StoredJson* member_at = json_at(result, "member");
    // An absent member is replaced by a null value so that the checks below still run and record
    // what is lacking.
    const StoredJson member = member_at ? *member_at : StoredJson(nullptr);

    bool member_ok = member.is_object();
    if (member_ok) {
        // The names a member must have depend on the operation: one kernel with its parity, or a
        // list of kernels. Only "demoted" and "capacity" may stand beside them.
        const std::vector<const char*> required = single ? std::vector<const char*>{"id", "class", "kernel", "parity"}
                                                         : std::vector<const char*>{"id", "class", "kernels"};
        member_ok = std::all_of(required.begin(), required.end(), [&member](const char* n) { return member.contains(n); });
        for (auto it = member.begin(); member_ok && it != member.end(); ++it) {
            const bool allowed = it.key() == "demoted" || it.key() == "capacity" ||
                                 std::any_of(required.begin(), required.end(), [&it](const char* n) { return it.key() == n; });
            member_ok = allowed;
        }
    }
    if (!member_ok) record("rule 6: the member is not an object of exactly its members");
    const StoredJson* cls = json_at(member, "class");
    const bool class_ok = one_of(cls, {"cpu", "gpu", "fpga"});
    if (!class_ok) record("rule 6: the member's class is not cpu, gpu or fpga");
    // `class_ok` guards the read of `cls`, which may be null or not a string; with no valid class
    // the id cannot be judged and fails too.
    if (!class_ok || !member_id_of_form(json_at(member, "id"), cls->get<std::string>()))
        record("rule 6: the member's id is not its class, a colon and a name");
    if (single) {
        if (!is_kernel(json_at(member, "kernel"))) record("rule 6: the member's kernel is not one of the two");
        if (!is_parity(json_at(member, "parity"))) record("rule 6: the member's parity is not one of the four");
    } else {
        const StoredJson* kernels = json_at(member, "kernels");
        if (!kernels_of_form(kernels))
            record("rule 6: the member's kernels are not a list of kernels, each once, with their parities");
        // The size is tested before the first entry is read, so an empty list is recorded and not
        // indexed.
        if (*op == "compare" && !(kernels && kernels->is_array() && kernels->size() == 1 &&
                                  one_of(json_at((*kernels)[0], "kernel"), {kSampleKernel})))
            record("rule 6: a comparison's member names other kernels than the sampling kernel");
    }

    // The pairs are taken even when the member has failed its form, so the parity rules below
    // judge whatever could be read.
    const auto pairs = member_kernel_parities(member, single);
    const bool reference_id = one_of(json_at(member, "id"), {"cpu:reference"});
    // Reference parity and the id cpu:reference must go together, and the unequal test catches
    // both breaches: another member claiming "reference", and cpu:reference claiming "bit-exact".
    if (std::any_of(pairs.begin(), pairs.end(),
                    [reference_id](const KernelParity& p) { return (p.parity == "reference") != reference_id; }))
        record("rule 6: a parity is reference where the member is not cpu:reference, or other where it is");
    if (std::any_of(pairs.begin(), pairs.end(),
                    [](const KernelParity& p) { return p.parity == "statistical" && p.kernel != kSampleKernel; }))
        record("rule 6: a parity is statistical for another kernel than the sampling kernel");

    if (member.is_object() && member.contains("demoted")) {
        // A demotion takes away each certified grade, so one pair still graded "bit-exact" fails
        // the member even if its other kernel is uncertified.
        if (!member["demoted"].is_string() ||
            std::any_of(pairs.begin(), pairs.end(), [](const KernelParity& p) { return p.parity != "uncertified"; }))
            record("rule 7: a demoted member states a parity other than uncertified, or why it was demoted is not a string");
    }
    if (member.is_object() && member.contains("capacity")) {
        const StoredJson& capacity = member["capacity"];
        if (reference_id) record("rule 8: the reference states a capacity");
        if (!capacity_of_form(capacity)) record("rule 8: the capacity is not of its form");
        // The floors bind only a member with a bit-exact or statistical kernel; an uncertified one
        // may state less, so long as the capacity has its form.
        const bool certified = any_parity(pairs, "bit-exact") || any_parity(pairs, "statistical");
        if (certified && capacity_under_floor(capacity)) record("rule 8: a certified member's capacity is under the floor");
    }

    // The audit is tied to this grade both ways: a bit-exact kernel requires one, and without such
    // a kernel an audit must not appear. Statistical parity alone does not call for it.
    const bool graded_bit_exact = any_parity(pairs, "bit-exact");
    if (!result.contains("audit")) {
        if (graded_bit_exact) record("rule 9: a kernel graded bit-exact gave an answer with no audit");
    } else {
        // Only a list that is not empty is required here; what its entries say is not examined.
        const StoredJson* checked = json_at(result["audit"], "checked");
        if (!graded_bit_exact || !checked || !checked->is_array() || checked->empty())
            record("rule 9: an audit stands where no kernel is graded bit-exact, or checked nothing");
    }
    if (result.contains("refusals") && !refusals_of_form(result["refusals"]))
        record("rule 9: the refusals are not a list of members, each with why");

    // This comes last because it needs the operation, member and pairs settled above, and because
    // `out` by now holds the earlier problems: a replay's lines are recomputed only while none has
    // been found.
    landscape_answer_problems(request, result, *op, member, pairs, out, lines);
    return out;
}

}  // namespace vop::landscape
