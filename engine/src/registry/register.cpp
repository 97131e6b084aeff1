// Registration of a component: its name, version and declared descriptor checked, the checks of
// its kind, its registry descriptor digested and the entry appended.
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "receipt/digest.hpp"
#include "core/double_text.hpp"
#include "receipt/receipt.hpp"
#include "registry/registry.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::registry {

namespace {

// The helpers below return their messages bare, and the code is added here once, at the point
// where register_component refuses.
Error refuse(std::string message) { return fail(qasm::with_code("J063", std::move(message))); }

// Compares ASCII ranges directly, so the result does not depend on the locale and bytes of
// non-ASCII letters are refused.
bool plain_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '_';
}

// This text is hashed into component digests, so changing the spelling in any branch changes the
// digest of each component whose descriptor holds such a number.
void write_canonical_double(double x, std::string& out) {
    // JSON has no spelling for infinities and NaN.
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    // Whole numbers below 2^53 are written as integers, so 1.0 and the integer 1 give the same
    // text and -0.0 becomes 0. The bound also keeps the cast in range.
    if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0) {
        out += std::to_string(static_cast<long long>(x));
        return;
    }
    const ShortestDigits d = vop::shortest_digits(x);
    if (d.negative) out += '-';
    // d.point is where the decimal point falls relative to the digits, so the scientific exponent
    // is one less: 0.25 has digits 25, point 0 and exponent -1.
    const int exponent = d.point - 1;
    if (exponent >= -5 && exponent <= 15) {
        // 0.00025 has digits 25 and point -3, so three zeros go in front of them.
        if (d.point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-d.point), '0');
            out += d.digits;
        } else if (static_cast<std::size_t>(d.point) >= d.digits.size()) {
            out += d.digits;
            out.append(static_cast<std::size_t>(d.point) - d.digits.size(), '0');
            out += ".0";
        } else {
            // 12.5 has digits 125 and point 2, which splits them into 12 and 5.
            out += d.digits.substr(0, static_cast<std::size_t>(d.point));
            out += '.';
            out += d.digits.substr(static_cast<std::size_t>(d.point));
        }
        return;
    }
    // The exponent has a sign in both directions and no padding: 1.5e-7 and 1e+16.
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    out += std::to_string(exponent < 0 ? -exponent : exponent);
}

// Follows the same escape rules as escaped_length in text_length.cpp. Looping over unsigned char
// matters: as signed values, UTF-8 bytes would be negative and fall under the 0x20 test.
void write_canonical_string(std::string_view text, std::string& out) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20) {
                    // Six characters and the terminating zero fit in the eight bytes.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Writes without any spaces and calls itself for nested values, so the depth of the value is also
// the depth of the call stack.
void write_canonical(const Json& value, std::string& out) {
    switch (value.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
        case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
        case Json::value_t::number_float: write_canonical_double(value.get<double>(), out); break;
        case Json::value_t::string: write_canonical_string(value.get_ref<const std::string&>(), out); break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& item : value) {
                if (!first) out += ',';
                first = false;
                write_canonical(item, out);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            // ordered_json keeps members in insertion order. They are put in canonical order
            // through pointers, without copying values, so that descriptors differing only in
            // member order get the same text and so the same digest.
            std::vector<const JsonMember*> members;
            for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
            canonical_key_order(members);
            out += '{';
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i > 0) out += ',';
                write_canonical_string(members[i]->first, out);
                out += ':';
                write_canonical(members[i]->second, out);
            }
            out += '}';
            break;
        }
        // Binary and discarded values come out as null.
        default: out += "null"; break;
    }
}

// checked_digest turns away non-finite bounds before this is reached; the null serves a direct
// call of channel_registry_descriptor.
Json finite_or_null(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

}  // namespace

// Escaping keeps quotes and control bytes of a refused name from garbling the message it is quoted
// in.
std::string quoted(std::string_view text) {
    std::string out;
    write_canonical_string(text, out);
    return out;
}

// The limit of 64 counts bytes. Empty text returns first, so front() below has a byte to read.
bool is_plain_name(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text) {
        if (!plain_byte(c)) return false;
    }
    const unsigned char first = static_cast<unsigned char>(text.front());
    // Each byte has passed plain_byte by now, so ruling out the four marks leaves a letter or a
    // digit.
    return first != '+' && first != '-' && first != '.' && first != '_';
}

// The comparison is exact, including case. An empty list has no unknown class and gives false.
bool has_unknown_accuracy_class(std::span<const std::string> classes) {
    static constexpr std::string_view known[] = {"bit-exact", "exact", "single", "bounded", "estimate", "heuristic"};
    for (const std::string& c : classes) {
        bool found = false;
        for (std::string_view k : known) found = found || c == k;
        if (!found) return true;
    }
    return false;
}

// A range of a single point, least equal to greatest, is accepted. An empty list passes too;
// checked_digest is where at least one parameter is required.
bool channel_parameters_valid(const std::vector<noise::ChannelParameter>& parameters) {
    for (const noise::ChannelParameter& p : parameters) {
        // The finite tests are needed besides the order test, since a NaN bound would make least >
        // greatest false.
        if (!is_plain_name(p.name) || !std::isfinite(p.least) || !std::isfinite(p.greatest) || p.least > p.greatest) {
            return false;
        }
    }
    return true;
}

std::string registry_canonical_text(const Json& value) {
    std::string out;
    write_canonical(value, out);
    return out;
}

std::string component_digest(ComponentKind kind, std::string_view name, std::string_view version,
                             const Json& descriptor) {
    // The kind is part of what is hashed, so a pass and a method with equal name, version and
    // descriptor still get different digests. The order of these assignments has no effect,
    // because the members are put in canonical order when written.
    Json object = Json::object();
    object["kind"] = std::string(kind_json_name(kind));
    object["name"] = std::string(name);
    object["version"] = std::string(version);
    object["descriptor"] = descriptor;
    return hex_digest(blake3(registry_canonical_text(object)));
}

Json channel_registry_descriptor(const noise::NoiseChannel& channel) {
    Json out = Json::object();
    // Kept under a member of its own, so keys the channel chooses cannot collide with title, arity
    // and the rest.
    out["declared"] = channel.descriptor();
    out["title"] = channel.title();
    out["arity"] = channel.arity();
    out["placement"] = channel.on_readout() ? "on_readout" : "after_gate";
    // An array keeps its order in the canonical text, so reordering a channel's parameters changes
    // its digest.
    Json params = Json::array();
    for (const noise::ChannelParameter& p : channel.parameters()) {
        Json entry = Json::object();
        entry["name"] = p.name;
        entry["min"] = finite_or_null(p.least);
        entry["max"] = finite_or_null(p.greatest);
        entry["meaning"] = p.description;
        params.push_back(std::move(entry));
    }
    out["params"] = std::move(params);
    return out;
}

namespace {

// What a component calls itself, or nothing when the object of its kind is missing.
std::optional<std::pair<std::string, std::string>> name_and_version(const ComponentObject& object) {
    // Kind and pointer have to agree: a kind whose own pointer is null falls through to the end,
    // even if another pointer is set. The functions below dereference by kind alone and rely on
    // this having been checked.
    if (object.kind == ComponentKind::Method && object.method != nullptr) {
        Registration identity = method_identity(*object.method);
        return std::pair{std::move(identity.name), std::move(identity.version)};
    }
    if (object.kind == ComponentKind::Pass && object.pass != nullptr) {
        Registration identity = pass_registration(*object.pass);
        return std::pair{std::move(identity.name), std::move(identity.version)};
    }
    if (object.kind == ComponentKind::Channel && object.channel != nullptr) {
        return std::pair{object.channel->name(), object.channel->version()};
    }
    if (object.kind == ComponentKind::FrontEnd && object.front_end != nullptr) {
        Registration identity = front_end_registration(*object.front_end);
        return std::pair{std::move(identity.name), std::move(identity.version)};
    }
    return std::nullopt;
}

// What the component declares, which must be a JSON object; the refusal's message without its code.
Result<Json> declared_object(const ComponentObject& object, const std::string& name) {
    // Whatever is not a method, pass or front end is taken to be a channel here.
    Json declared = object.kind == ComponentKind::Method    ? method_registration(*object.method).declared
                    : object.kind == ComponentKind::Pass      ? pass_registration(*object.pass).declared
                    : object.kind == ComponentKind::FrontEnd ? front_end_registration(*object.front_end).declared
                                                               : object.channel->descriptor();
    if (!declared.is_object()) {
        return fail("the " + std::string(kind_word(object.kind)) + " " + name +
                    ": its descriptor is a JSON object of what it declares");
    }
    return declared;
}

// The checks of its kind, then the digest of its registry descriptor.
Result<std::string> checked_digest(const ComponentObject& object, const std::string& name,
                                   const std::string& version) {
    Json descriptor;
    if (object.kind == ComponentKind::Method) {
        auto checked = method_registry_descriptor_checked(*object.method, name);
        if (!checked) return std::move(checked).take_error();
        descriptor = std::move(checked.value());
    } else if (object.kind == ComponentKind::Pass) {
        auto checked = pass_registry_descriptor_checked(*object.pass, name);
        if (!checked) return std::move(checked).take_error();
        descriptor = std::move(checked.value());
    } else if (object.kind == ComponentKind::FrontEnd) {
        descriptor = front_end_registry_descriptor(*object.front_end);
    } else {
        const noise::NoiseChannel& channel = *object.channel;
        const std::uint32_t arity = channel.arity();
        // One and two are also the label lengths for which pauli_term_matrix can build matrices.
        if (arity != 1 && arity != 2) {
            return fail("the channel " + name + ": it acts on 1 or 2 qubits, not " + std::to_string(arity));
        }
        const auto params = channel.parameters();
        // A channel without parameters could never become active, since read_model looks for a
        // nonzero value.
        if (params.empty() || !channel_parameters_valid(params)) {
            return fail("the channel " + name +
                        ": it has at least one parameter, each with a plain name and a finite range, its least "
                        "value first");
        }
        descriptor = channel_registry_descriptor(channel);
    }
    return component_digest(object.kind, name, version, descriptor);
}

}  // namespace

// Uses up the once flag right away, so text() returns the known value and does not call the empty
// work function.
ComponentDigest::ComponentDigest(std::string known) : cell_(std::make_shared<Cell>()) {
    std::call_once(cell_->once, [&] { cell_->value = std::move(known); });
}

// Nothing is computed yet. Copies of the object share the cell, so the work done through one copy
// serves them all.
ComponentDigest::ComponentDigest(std::function<std::string()> work) : cell_(std::make_shared<Cell>()) {
    cell_->work = std::move(work);
}

const std::string& ComponentDigest::text() const {
    // A default-constructed digest has no cell and reads as empty text.
    static const std::string none;
    if (!cell_) return none;
    // Threads asking at the same time wait for the first to finish. If the work throws, the
    // exception reaches the caller, the flag stays unset and the work is still there, so the next
    // read tries again.
    std::call_once(cell_->once, [&] {
        cell_->value = cell_->work();
        // Frees what the function captured, such as the copied component object.
        cell_->work = nullptr;
    });
    return cell_->value;
}

// The registry is touched only after the last check has passed, so a refusal leaves it as it was.
// The checks run from name to version, declared descriptor, name clash and digest, and the first
// that fails decides the message.
Status register_component(Registry& registry, const ComponentObject& object, ComponentOrigin origin,
                          std::shared_ptr<const void> keep) {
    const ComponentKind kind = object.kind;
    const std::string word(kind_word(kind));
    auto named = name_and_version(object);
    if (!named) return refuse("a " + word + " without its object cannot be registered");
    auto& [name, version] = *named;
    // Later messages insert the name without quoting it, so it has to be checked before any of
    // them is built.
    if (!is_plain_name(name)) {
        return refuse("a " + word + " named " + registry::quoted(name) +
                      ": a name is 1 to 64 letters, digits, `_ - . +`, starting with a letter or digit");
    }
    if (!is_plain_name(version)) {
        return refuse("the " + word + " " + name + ": its version " + registry::quoted(version) +
                      " is 1 to 64 letters, digits, `_ - . +`");
    }
    // A built-in's declarations are the program's own: they are checked and digested when its
    // digest is first read (a job that lists no components reads none), and a refusal then is a
    // defect of the program.
    const bool later = origin == ComponentOrigin::BuiltIn;
    if (!later) {
        if (auto declared = declared_object(object, name); !declared) return refuse(declared.error());
    }
    // Names have to be unique within a kind only. The lookup comes before the digest work, which a
    // clash would waste.
    if (const Component* found = find_component(registry, kind, name)) {
        const char* held = found->origin == ComponentOrigin::BuiltIn ? "a built-in " : "a registered ";
        return refuse("the " + word + " " + name + ": " + held + word + " holds that name already");
    }
    Component entry;
    if (later) {
        // Holds copies of name and version, because the originals are moved into the entry before
        // this ever runs.
        entry.digest = ComponentDigest([object, name = name, version = version] {
            // By the time this runs there is no Status left to return, so a failure is thrown out
            // of text() to whoever reads the digest first.
            const auto defect = [](const std::string& why) {
                return std::logic_error("a built-in registers: " + qasm::with_code("J063", why));
            };
            if (auto declared = declared_object(object, name); !declared) throw defect(declared.error());
            auto digest = checked_digest(object, name, version);
            if (!digest) throw defect(digest.error());
            return std::move(digest).value();
        });
    } else {
        auto digest = checked_digest(object, name, version);
        if (!digest) return refuse(digest.error());
        entry.digest = ComponentDigest(std::move(digest).value());
    }
    // The moves wait until here because the checks, their messages and the captures above still
    // read both strings.
    entry.name = std::move(name);
    entry.version = std::move(version);
    entry.origin = origin;
    entry.kind = kind;
    entry.method = object.method;
    entry.channel = object.channel;
    entry.pass = object.pass;
    entry.front_end = object.front_end;
    registry.list(kind).push_back(std::move(entry));
    // Shares ownership of whatever the caller wants kept for as long as the registry lives. It is
    // stored only on success, so after a refusal the caller's own references decide its lifetime.
    if (keep) registry.owned.push_back(std::move(keep));
    return {};
}

// Needs d * d entries in each term. The row stands for the output entry (i, j) of a density matrix
// and the column for the input entry (k, l), giving d^4 entries: 16 for one qubit, 256 for two.
std::vector<Complex> superoperator_of_terms(std::uint32_t d, const std::vector<WeightedOperator>& terms) {
    const std::size_t dd = static_cast<std::size_t>(d) * d;
    std::vector<Complex> out(dd * dd, Complex(0.0, 0.0));
    for (const WeightedOperator& term : terms) {
        const auto& K = term.entries;
        for (std::uint32_t i = 0; i < d; ++i)
            for (std::uint32_t j = 0; j < d; ++j)
                for (std::uint32_t k = 0; k < d; ++k)
                    for (std::uint32_t l = 0; l < d; ++l) {
                        // For X with weight w, i = j = 0 leaves only k = l = 1, so w lands at
                        // out[3]: the population of state 1 moves to state 0.
                        out[(d * i + j) * dd + (d * k + l)] += term.weight * K[i * d + k] * std::conj(K[j * d + l]);
                    }
    }
    return out;
}

// Weight 1, because a Kraus matrix already holds the square root of its probability, and the
// product of K with its conjugate brings back the whole.
std::vector<WeightedOperator> kraus_terms_of_matrices(const std::vector<noise::KrausOperator>& matrices) {
    std::vector<WeightedOperator> out;
    for (const auto& m : matrices) out.push_back({1.0, m});
    return out;
}

// The largest absolute difference of any pair of entries, not a sum, so the tolerance in
// check_operators applies to each entry. Beyond the shorter span nothing is compared, so both
// sides should be built for the same d.
double superoperator_distance(std::span<const Complex> a, std::span<const Complex> b) {
    const std::size_t n = std::min(a.size(), b.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double m = std::abs(a[i] - b[i]);
        if (std::isnan(m)) continue;
        largest = std::max(largest, m);
    }
    return largest;
}

// Adds the code itself, as does channel_operator_error, so check_operators passes the text to fail
// unchanged.
std::string pauli_letters_error(std::string_view channel, std::string_view label) {
    return qasm::with_code("J062", "noise " + std::string(channel) + ": its Pauli form names " + registry::quoted(label) +
                                       ", not a string of I, X, Y and Z");
}

std::string channel_operator_error(std::string_view channel, std::string_view message) {
    return qasm::with_code("J062", "noise " + std::string(channel) + ": " + std::string(message));
}

}  // namespace vop::registry
