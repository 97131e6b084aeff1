/*
 * Describes a stabiliser code as JSON and, unless told not to, searches both sectors for their
 * lightest logical operators and writes the outcome as a certificate. The code's families and
 * symmetries are checked first, because the search relies on the orbits the symmetries give. A
 * certificate handed in is checked in two ways: its witnesses are tested directly, and the search
 * is run again and compared with it. The digest of the check families ties a certificate to the
 * exact code it was made for.
 */
#include "qec/search/certificate.hpp"

#include <algorithm>
#include <numeric>
#include <set>

#include "qec/code_decoders/syndrome.hpp"
#include "qec/search/logicals.hpp"
#include "receipt/receipt.hpp"
#include "catalog/run_method.hpp"

namespace vop::qec {

namespace {

constexpr const char* method_text =
    "exhaustive search over connected supports, grown check by check, each logical's weight below the bound ruled out";

// Writes the lowest byte first whatever the machine's own byte order, so a digest is the same
// everywhere: 258 in 4 bytes is 2, 1, 0, 0.
void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A distance or lower bound that the search did not settle is written as null, so the member is
// present in every certificate.
Json sector_json(const LightestLogical& found) {
    Json out = Json::object();
    out["distance"] = found.distance ? Json(*found.distance) : Json(nullptr);
    out["witness"] = found.witness;
    out["no_logical_below"] = found.no_logical_below ? Json(*found.no_logical_below) : Json(nullptr);
    out["nodes"] = found.nodes;
    return out;
}

// Callers use only the parity. An X-type and a Z-type operator commute exactly when they share an
// even number of qubits.
std::uint64_t overlap(const std::set<std::uint64_t>& set, const Support& s) {
    std::uint64_t shared = 0;
    for (std::uint64_t q : s) shared += set.count(q);
    return shared;
}

}  // namespace

// Groups the qubits that the symmetries carry into one another, by union-find. Each permutation
// must have n entries below n, which describe_and_certify_code checks beforehand. With n = 4 and
// the one symmetry 2, 1, 0, 3 the orbits are {0, 2}, {1} and {3}; with no symmetry each qubit is
// its own orbit.
std::vector<Support> orbits_of(std::uint64_t n, const std::vector<Permutation>& symmetries) {
    std::vector<std::uint64_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the representative and shortens the path on the way by pointing visited nodes at their
    // grandparents.
    const auto root = [&parent](std::uint64_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const Permutation& p : symmetries) {
        for (std::uint64_t q = 0; q < n; ++q) {
            const std::uint64_t a = root(q);
            const std::uint64_t b = root(p[q]);
            // The smaller root wins, so a root is the least qubit of its orbit and the outcome
            // does not depend on the order of the symmetries.
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<Support> out;
    std::vector<std::int64_t> slot(n, -1);
    // Walking the qubits upwards lists each orbit's members in ascending order and the orbits by
    // their least member. slot maps a root to its place in the output, with -1 for an orbit not
    // met yet.
    for (std::uint64_t q = 0; q < n; ++q) {
        const std::uint64_t r = root(q);
        if (slot[r] < 0) {
            slot[r] = static_cast<std::int64_t>(out.size());
            out.emplace_back();
        }
        out[static_cast<std::size_t>(slot[r])].push_back(q);
    }
    return out;
}

namespace {

// Sorting each support and collecting them in a set lets two families be compared whatever order
// their supports and qubits are listed in.
std::set<Support> sorted_family(const Supports& family) {
    std::set<Support> out;
    for (Support s : family) {
        std::sort(s.begin(), s.end());
        out.insert(std::move(s));
    }
    return out;
}

// Looking in one direction is enough: a permutation sends different supports to different images,
// so a finite family mapped into itself is mapped onto itself. The entries of p must already be
// known to be in range, since they come from outside this function and become qubit numbers here.
bool maps_family(const Supports& family, const Permutation& p) {
    const std::set<Support> known = sorted_family(family);
    for (const Support& s : family) {
        Support image;
        for (std::uint64_t q : s) image.push_back(p[q]);
        std::sort(image.begin(), image.end());
        if (!known.count(image)) return false;
    }
    return true;
}

// The witness of one sector of a handed-back certificate is a logical of its stated weight.
bool witness_holds(const Json& certificate, const char* sector, const Supports& own, const Supports& other,
                   std::uint64_t n) {
    // For the x sector, own is the checks and other is the stabs; the z sector swaps them. The
    // record stays null when the certificate is not an object or lacks the sector, and the lookups
    // below then answer null too.
    const Json* record = nullptr;
    if (certificate.is_object()) {
        const auto it = certificate.find(sector);
        if (it != certificate.end()) record = &*it;
    }
    const auto field = [record](const char* name) -> const Json* {
        if (record == nullptr || !record->is_object()) return nullptr;
        const auto it = record->find(name);
        return it == record->end() ? nullptr : &*it;
    };
    const Json* witness = field("witness");
    const Json* distance = field("distance");
    // No witness is accepted only when no distance is claimed either, as in a sector where the
    // search found no logical.
    if (witness == nullptr || !witness->is_array() || witness->empty()) return distance == nullptr || distance->is_null();
    std::vector<std::uint64_t> entries;
    for (const Json& e : *witness) {
        if (const auto q = run::whole_number(e)) entries.push_back(*q);
    }
    const auto stated = distance == nullptr ? std::nullopt : run::whole_number(*distance);
    if (!stated || *stated != entries.size()) return false;
    std::set<std::uint64_t> set;
    for (std::uint64_t q : entries) {
        if (q >= n) return false;
        // Applying the same flip twice does nothing, so a repeated qubit cancels: 1, 1, 2 leaves
        // only 2.
        if (!set.erase(q)) set.insert(q);
    }
    // An odd overlap with one of these supports means that a check would see the witness, so it is
    // not a logical operator.
    for (const Support& s : own) {
        if (overlap(set, s) % 2 != 0) return false;
    }
    // Passing the checks is not enough, since a product of stabilisers does that too. An odd
    // overlap with a logical operator of the other type shows that the witness acts on the encoded
    // qubits.
    for (const Support& l : logical_operators(own, other, n)) {
        if (overlap(set, l) % 2 != 0) return true;
    }
    return false;
}

Result<Json> search_certificate_refuse(std::string message) { return fail(qec_message(std::move(message))); }

}  // namespace

// Hashes a tag, n and both families. Each family and each support is preceded by its length, so
// {0, 1}, {2} and {0}, {1, 2} give different bytes. The order of supports and of qubits counts as
// well, so listing the same code differently changes the digest and with it the certificate.
Digest32 families_digest(const Code& code) {
    std::vector<std::uint8_t> bytes;
    const std::string tag = "vop:qec-families";
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    bytes.push_back(0x01);
    put_le(bytes, code.n, 8);
    for (const Supports* family : {&code.checks, &code.stabs}) {
        put_le(bytes, family->size(), 8);
        for (const Support& s : *family) {
            put_le(bytes, s.size(), 4);
            for (std::uint64_t q : s) put_le(bytes, q, 4);
        }
    }
    return blake3(bytes);
}

// Compares by value where the library's own equality would be too strict or too loose for a
// certificate that has been through text. Object members may come in any order, which ordered_json
// would not allow, and an integer never equals a float, so 3 and 3.0 differ.
bool same_json(const Json& a, const Json& b) {
    if (a.is_number() || b.is_number()) {
        if (!a.is_number() || !b.is_number()) return false;
        // Sorts numbers into non-negative integers, negative integers and floats. A 3 stored as
        // signed and a 3 stored as unsigned land in the same group, and each group is then read
        // with a type that holds its values.
        const auto kind = [](const Json& v) {
            if (v.is_number_float()) return 2;
            if (v.is_number_unsigned() || v.get<std::int64_t>() >= 0) return 0;
            return 1;
        };
        if (kind(a) != kind(b)) return false;
        if (kind(a) == 2) return a.get<double>() == b.get<double>();
        if (kind(a) == 1) return a.get<std::int64_t>() == b.get<std::int64_t>();
        return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_json(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        // With equal sizes and unique keys, finding every member of a in b is enough; b cannot
        // have one left over.
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto it = b.find(key);
            if (it == b.end() || !same_json(value, *it)) return false;
        }
        return true;
    }
    return a == b;
}

Result<Json> describe_and_certify(const Json& args) {
    if (!args.is_object() || !args.contains("code")) return search_certificate_refuse("give \"code\": a name like \"surface:5\"");
    const auto named = parse_code(args["code"]);
    if (!named) return fail(named.error());
    return describe_and_certify_code(*named, args);
}

// The description is always built. The search and its certificate follow unless certify is false
// and no certificate was handed in.
Result<Json> describe_and_certify_code(const NamedCode& named, const Json& args) {
    const Code& code = named.code;
    // Only a literal false turns certification off; a missing member or a value of another type
    // leaves it on.
    const bool certify = !(args.contains("certify") && args["certify"].is_boolean() && !args["certify"].get<bool>());
    // Without a given bound the search goes up to the code's nominal distance. A null bound counts
    // as not given.
    std::uint64_t bound = named.nominal_distance;
    if (args.contains("bound") && !args["bound"].is_null()) {
        const auto given = run::whole_number(args["bound"]);
        if (!given || *given < 1 || *given > 24) return search_certificate_refuse("\"bound\" is the heaviest support to search, 1 to 24");
        bound = *given;
    }
    const std::string families = hex_digest(families_digest(code));
    Json description = Json::object();
    description["name"] = named.name;
    description["family"] = named.family;
    description["n"] = code.n;
    description["k"] = code.k;
    description["nominal_distance"] = named.nominal_distance;
    description["checks"] = code.checks;
    description["stabs"] = code.stabs;
    description["sectors"] = "checks are Z-type and see X errors; stabs are X-type and see Z errors";
    description["families_hash"] = families;
    description["layout"] = named.layout;
    description["decoders"] = code_decoders(named);
    if (named.colour) {
        Json colors = Json::array();
        for (std::uint8_t c : named.colour->colors) colors.push_back(static_cast<std::uint64_t>(c));
        description["colors"] = std::move(colors);
    }
    Json answer = Json::object();
    answer["ok"] = true;
    answer["code"] = std::move(description);
    const bool checking = args.contains("certificate");
    // A handed-in certificate forces the search even when certify is false, because checking it
    // means running the search again.
    if (!certify && !checking) return answer;

    for (const Support& check : code.checks) {
        const std::set<std::uint64_t> in(check.begin(), check.end());
        for (const Support& stab : code.stabs) {
            if (overlap(in, stab) % 2 != 0) return search_certificate_refuse("the two families do not commute: not a code");
        }
    }
    for (std::size_t i = 0; i < named.symmetries.size(); ++i) {
        const Permutation& p = named.symmetries[i];
        // This test must come before maps_family and orbits_of, which use the entries as indexes.
        // It asks for n entries, each below n and none seen twice; the loop stops at the first
        // that fails.
        std::vector<bool> seen(code.n, false);
        bool permutation = p.size() == code.n;
        for (std::size_t q = 0; permutation && q < p.size(); ++q) {
            permutation = p[q] < code.n && !seen[p[q]];
            if (permutation) seen[p[q]] = true;
        }
        if (!permutation) {
            return search_certificate_refuse("symmetry " + std::to_string(i) + " is not a permutation of the " + std::to_string(code.n) +
                          " qubits");
        }
        if (!maps_family(code.checks, p) || !maps_family(code.stabs, p)) {
            return search_certificate_refuse("symmetry " + std::to_string(i) + " does not map the code to itself");
        }
    }
    const std::vector<Support> orbits = orbits_of(code.n, named.symmetries);
    // The families swap roles between the two calls: an X logical must pass the checks without
    // being a product of stabs, and a Z logical the other way round.
    const LightestLogical x = lightest_logical(code.checks, code.stabs, code.n, bound, orbits);
    const LightestLogical z = lightest_logical(code.stabs, code.checks, code.n, bound, orbits);

    Json document = Json::object();
    document["format"] = "vop.rodavar.distance/1";
    document["code"] = code.name;
    document["n"] = code.n;
    document["k"] = code.k;
    document["families"] = families;
    // The distance is the lighter of the two sectors and is given only when both were settled: 3
    // and 5 give 3, while 3 and null give null.
    document["distance"] = x.distance && z.distance ? Json(std::min(*x.distance, *z.distance)) : Json(nullptr);
    document["x"] = sector_json(x);
    document["z"] = sector_json(z);
    document["bound"] = bound;
    document["symmetries"] = named.symmetries.size();
    document["orbits"] = orbits.size();
    document["method"] = method_text;
    if (x.distance && z.distance) {
        // Integer division gives the number of correctable errors: distance 5 gives 2, and
        // distance 4 gives 1.
        const std::uint64_t d = std::min(*x.distance, *z.distance);
        const std::string ds = std::to_string(d);
        document["reading"] = "Every logical operator has weight at least " + ds +
                              ", in both sectors, by exhausting every support lighter than that; the witnesses have "
                              "weight " + ds + ". Every error of weight up to " + std::to_string((d - 1) / 2) +
                              " is correctable by a minimum-weight decoder.";
    } else if (x.no_logical_below || z.no_logical_below) {
        // The largest value stands in for a sector without a bound, so the minimum comes from the
        // other one.
        const std::uint64_t below = std::min(x.no_logical_below.value_or(UINT64_MAX), z.no_logical_below.value_or(UINT64_MAX));
        document["reading"] = "No logical lighter than " + std::to_string(below) +
                              " exists in either sector; the search stopped at weight " + std::to_string(bound) +
                              ", so the distance is not settled.";
    } else {
        document["reading"] = "The code encodes no logical qubit, so there is no logical operator to search for.";
    }

    if (checking) {
        const Json& given = args["certificate"];
        // The witnesses are tested without the search, so the answer can tell a false witness from
        // a search that came out differently. The comparison covers the bound and the node counts
        // as well, so a certificate made with another bound is not reproduced.
        const bool witnesses = witness_holds(given, "x", code.checks, code.stabs, code.n) &&
                               witness_holds(given, "z", code.stabs, code.checks, code.n);
        const bool reproduced = same_json(given, document);
        Json check = Json::object();
        check["verified"] = witnesses && reproduced;
        check["witnesses"] = witnesses;
        check["search_reproduced"] = reproduced;
        check["why"] = !witnesses    ? "a witness is not a logical of its stated weight"
                       : !reproduced ? "the search, run again, does not give this certificate"
                                     : "each witness is a logical of its stated weight, and the search, run again, "
                                       "gives the certificate node for node";
        answer["check"] = std::move(check);
    }
    // The document is moved only now, after the comparison above has read it. The fresh
    // certificate is returned even when the one handed in did not hold.
    answer["certificate"] = std::move(document);
    return answer;
}

}  // namespace vop::qec
