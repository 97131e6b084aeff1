/*
 * Turns each provider operation into an exchange of the open protocol and reads the answer into
 * the caller's types. Device facts come from the describe answer, which protocol_ keeps after its
 * first success, so describe, billing, can_cancel and the calibration fallback of a result share
 * one copy. Submit and estimate send the whole program; status, result and cancel send the job's
 * name. parse_result checks and converts the counts and the execution statement, and result is the
 * same reading with two fields cleared.
 */
#include "open_provider/open_client.hpp"

#include <cmath>
#include <limits>

#include "job/provider_execution.hpp"

namespace vop::qpu {

namespace {

const char* kNoBilling = "the provider states no billing";
const char* kMalformedBilling =
    "the provider's billing is not free, names no unit, decimal price and currency, and does not say it sets no "
    "price (`{\"free\": false, \"priced\": false}`)";
const char* kPricedMixed =
    "the provider's billing names `priced`, which only the form with no price has: `{\"free\": false, \"priced\": "
    "false}`, and no unit, price or currency";

// A malformed billing statement becomes text the caller can show, so it does not make the call
// fail.
Billing note(const char* text) {
    Billing b;
    b.kind = Billing::Kind::Note;
    b.note = text;
    return b;
}

// The is_string test has to come before get_ref, which throws when the value has another type.
bool nonempty_text(const Json& object, const char* key) {
    return object.contains(key) && object[key].is_string() && !object[key].get_ref<const std::string&>().empty();
}

ProviderError open_result_error(const std::string& text) { return ProviderError::answer("result: " + text); }

}  // namespace

// The forms are tried in order: free, then no stated price, then a full price. `{"free": true,
// "unit": "shot"}` is therefore free, and its unit is not looked at.
Billing read_open_billing(const Json& answer) {
    if (!answer.is_object() || !answer.contains("billing")) return note(kNoBilling);
    const Json& b = answer["billing"];
    if (!b.is_object()) return note(kMalformedBilling);
    // Comparing with true instead of converting means a `free` that is no boolean does not throw;
    // it falls through to the later forms.
    if (b.contains("free") && b["free"] == true) return Billing{};
    // The mere presence of `priced` rules out the price form, whatever its value. `{"free": false,
    // "priced": true}` passes the first test, fails the second and ends as kPricedMixed.
    if (b.contains("priced")) {
        if (b.contains("unit") || b.contains("price") || b.contains("currency")) return note(kPricedMixed);
        if (b.contains("free") && b["free"] == false && b["priced"] == false) {
            Billing none;
            none.kind = Billing::Kind::NoPrice;
            return none;
        }
        return note(kPricedMixed);
    }
    if (nonempty_text(b, "unit") && nonempty_text(b, "currency") && b.contains("price") && b["price"].is_string()) {
        // read_money takes `amount` and `currency`, while billing calls the amount `price`, so the
        // pair is rebuilt under the names it reads. It serves only as a check: the price is stored
        // as the provider's own text, with no rounding.
        Json money = Json::object();
        money["amount"] = b["price"];
        money["currency"] = b["currency"];
        if (read_money(money)) {
            Billing priced;
            priced.kind = Billing::Kind::Priced;
            priced.unit = b["unit"].get<std::string>();
            priced.price = b["price"].get<std::string>();
            priced.currency = b["currency"].get<std::string>();
            return priced;
        }
    }
    return note(kMalformedBilling);
}

// protocol_ borrows the channel that channel_ owns. channel_ is declared first, so it is built
// before protocol_ and destroyed after it. Settings that are not an object become an empty one,
// which the exchange leaves out of its messages.
OpenClient::OpenClient(Json settings, std::unique_ptr<ByteChannel> channel) : channel_(std::move(channel)) {
    protocol_.settings = settings.is_object() ? std::move(settings) : Json::object();
    protocol_.channel = channel_.get();
}

ProviderOr<DeviceDescription> OpenClient::describe() {
    auto answer = open_protocol_describe(protocol_);
    if (!answer) return answer.error();
    return read_describe_answer(answer.value());
}

ProviderOr<std::string> OpenClient::submit(const NativeProgram& program, std::uint64_t shots) {
    return submit_seeded(program, shots, std::nullopt);
}

// submit comes here with no seed, and the message then has no `seed` member at all.
ProviderOr<std::string> OpenClient::submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                                  std::optional<std::uint64_t> seed) {
    auto answer = open_protocol_exchange(protocol_, "submit", program_members(program, shots, seed));
    if (!answer) return answer.error();
    return read_submit_answer(answer.value());
}

ProviderOr<JobStatus> OpenClient::status(const std::string& job) {
    auto answer = open_protocol_exchange(protocol_, "status", job_members(job));
    if (!answer) return answer.error();
    return read_status_answer(answer.value());
}

// Everything parse_result checks still applies, so a malformed `execution` fails this call too,
// although the field is cleared afterwards.
ProviderOr<ProviderResult> OpenClient::result(const std::string& job, const NativeProgram& program, std::uint64_t shots) {
    auto read = parse_result(job, program, shots, std::nullopt);
    if (!read) return read.error();
    ProviderResult r = std::move(read).value();
    r.execution.reset();
    r.counts_source.reset();
    return r;
}

// There is no billing operation: the statement is drawn from the describe answer. Only a failed
// describe makes this fail, since a missing calibration is left unset and bad billing becomes a
// note.
ProviderOr<BillingStatement> OpenClient::billing() {
    auto answer = open_protocol_describe(protocol_);
    if (!answer) return answer.error();
    const Json& a = answer.value();
    BillingStatement s;
    s.source = kOpenProtocol;
    if (a.is_object() && a.contains("calibration") && a["calibration"].is_object() && a["calibration"].contains("id") &&
        a["calibration"]["id"].is_string())
        s.calibration = a["calibration"]["id"].get<std::string>();
    s.billing = read_open_billing(a);
    s.device = a;
    // Copied as the provider wrote it, even when the rest of `billing` was malformed and gave a
    // note.
    if (a.is_object() && a.contains("billing") && a["billing"].is_object() && a["billing"].contains("free_tier"))
        s.free_tier = a["billing"]["free_tier"];
    return s;
}

ProviderOr<std::optional<ProviderEstimate>> OpenClient::estimate(const NativeProgram& program, std::uint64_t shots) {
    return read_estimate_answer(open_protocol_exchange(protocol_, "estimate", program_members(program, shots, std::nullopt)));
}

ProviderStatus OpenClient::cancel(const std::string& job) {
    return read_cancel_answer(open_protocol_exchange(protocol_, "cancel", job_members(job)));
}

// Only an explicit `"cancels": false` says no. When describe fails the answer is also yes, which
// leaves it to the cancel exchange itself to report what is wrong.
bool OpenClient::can_cancel() {
    auto answer = open_protocol_describe(protocol_);
    if (!answer) return true;
    const Json& a = answer.value();
    return !(a.is_object() && a.contains("cancels") && a["cancels"] == false);
}

// Reads counts into a table indexed by outcome, then the optional calibration, energy, charge and
// execution. The shot count and the qubit names are not used: the characters of each key alone
// place its count.
ProviderOr<ProviderResult> OpenClient::parse_result(const std::string& job, const NativeProgram& program, std::uint64_t,
                                                    const std::optional<QubitNames>&) {
    auto answer = open_protocol_exchange(protocol_, "result", job_members(job));
    if (!answer) return answer.error();
    const Json& a = answer.value();
    if (auto own = answer_for_job(a, "job", job); !own) return own.error();
    // The register width comes from the submitted program, so the answer's keys are measured
    // against it and cannot set the table's size.
    const std::size_t bits = program.final_layout.size();
    const Json* counts = a.is_object() && a.contains("counts") ? &a["counts"] : nullptr;
    if (!counts || !counts->is_object()) return open_result_error("`counts` is an object of bit strings");
    // This has to precede the allocation, which doubles with each bit: at 26 bits the table has
    // 67,108,864 entries of 8 bytes, or 512 MiB.
    if (bits > 26) return ProviderError::counts(std::to_string(bits) + " bits; counts over at most 26 are read");
    // Outcomes the answer does not name keep a count of 0.
    std::vector<std::uint64_t> table(std::size_t{1} << bits, 0);
    for (const auto& [key, value] : counts->items()) {
        // The rightmost character is bit 0, as OpenQASM writes a register.
        if (key.size() != bits || key.find_first_not_of("01") != std::string::npos)
            return ProviderError::counts("outcome " + Json(key).dump() + " for " + std::to_string(bits) + " bits");
        // A count can be held as unsigned or as signed. Testing unsigned first keeps a count above
        // the signed maximum from being converted to int64_t.
        if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
            return ProviderError::counts("the count of " + Json(key).dump() + " is not a whole number");
        std::uint64_t outcome = 0;
        // Each character shifts the earlier ones up: "110" goes 1, 3, 6, so its count lands in
        // table[6]. The length check above keeps the index below the table's size.
        for (char c : key) outcome = outcome << 1 | static_cast<std::uint64_t>(c == '1');
        const std::uint64_t count = value.get<std::uint64_t>();
        // Subtracting from the maximum tests the sum before it is made; an unsigned addition would
        // wrap without notice.
        if (table[outcome] > std::numeric_limits<std::uint64_t>::max() - count)
            return ProviderError::counts("the count of " + Json(key).dump() + " is not a whole number");
        table[outcome] += count;
    }
    ProviderResult r;
    r.counts = std::move(table);
    // The result's own calibration wins. Otherwise the one in the describe answer is taken, and if
    // describe fails the field stays unset while the result still succeeds.
    if (a.contains("calibration") && a["calibration"].is_string()) {
        r.calibration = a["calibration"].get<std::string>();
    } else if (auto described = open_protocol_describe(protocol_); described) {
        const Json& d = described.value();
        if (d.is_object() && d.contains("calibration") && d["calibration"].is_object() && d["calibration"].contains("id") &&
            d["calibration"]["id"].is_string())
            r.calibration = d["calibration"]["id"].get<std::string>();
    }
    if (a.contains("energy") && a["energy"].is_object() && a["energy"].contains("kwh") && a["energy"]["kwh"].is_number()) {
        const double kwh = a["energy"]["kwh"].get<double>();
        // A negative or non-finite figure is dropped, not treated as an error, because energy is
        // optional.
        if (std::isfinite(kwh) && kwh >= 0) r.energy_kwh = kwh;
    }
    if (a.contains("charged") && !a["charged"].is_null()) {
        // A charge that read_money cannot read is kept as written, so the provider's statement is
        // not lost.
        r.charge = read_money(a["charged"]);
        if (!r.charge) r.charge_as_written = a["charged"];
    }
    // Taken by value, as the fallback is a temporary. A missing member and an explicit null both
    // mean vendor_counts.
    const Json source = a.contains("counts_source") ? a["counts_source"] : Json(nullptr);
    if (source.is_null()) r.counts_source = "vendor_counts";
    else if (source == "shots" || source == "vendor_counts" || source == "probabilities") r.counts_source = source.get<std::string>();
    else return open_result_error("`counts_source` is shots, vendor_counts or probabilities");

    if (a.contains("execution") && !a["execution"].is_null()) {
        const Json& e = a["execution"];
        if (!e.is_object()) return open_result_error("`execution` is an object");
        // The statement is rebuilt member by member, so members not handled here are left behind,
        // and `stated_by` is set here, not taken from the answer.
        Json statement = Json::object();
        statement["stated_by"] = "provider";
        // Each switch is required: one that is missing fails the result just as a wrong word does.
        for (const char* name : kExecutionSwitches) {
            auto it = e.find(name);
            if (it == e.end() || !(*it == "on" || *it == "off" || *it == "none" || *it == "unknown"))
                return open_result_error("`execution." + std::string(name) + "` is off, on, none or unknown");
            statement[name] = *it;
        }
        auto verbatim = e.find("verbatim");
        if (verbatim == e.end() || !verbatim->is_boolean()) return open_result_error("`execution.verbatim` is true or false");
        statement["verbatim"] = *verbatim;
        // Unlike `verbatim`, the note may be missing or null; only a note of another type is an
        // error.
        if (auto note = e.find("note"); note != e.end() && !note->is_null()) {
            if (!note->is_string()) return open_result_error("`execution.note` is a sentence");
            statement["note"] = *note;
        }
        // The assembled statement must also pass the reader of execution statements before it is
        // stored.
        if (auto read = read_execution(statement); !read) return open_result_error(read.error());
        r.execution = std::move(statement);
    }
    return r;
}

// The reason for a failure is dropped here; callers that need it use describe or billing.
std::optional<Json> OpenClient::describe_answer() {
    auto answer = open_protocol_describe(protocol_);
    if (!answer) return std::nullopt;
    return answer.value();
}

ProviderOr<Json> OpenClient::exchange(const std::string& op, const Json& members) {
    return open_protocol_exchange(protocol_, op, members);
}

}  // namespace vop::qpu
