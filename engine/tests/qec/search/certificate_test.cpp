/*
 * Checks the JSON that describe_and_certify gives for a code: its description, a distance
 * certificate over both sectors, and the verdict on a certificate handed back. The hand-back test
 * takes a fresh certificate, changes one thing at a time and sends it again, so the verdict shows
 * whether the witness check or the repeated search caught it. The last test passes altered codes
 * straight to describe_and_certify_code, which reaches the commutation and symmetry checks that a
 * well-formed named code passes.
 */
#include <gtest/gtest.h>

#include "qec/search/certificate.hpp"
#include "receipt/receipt.hpp"

namespace vop::qec {
namespace {

Json SearchCertificateJ(const char* text) { return Json::parse(text); }

// Keeps the order of the members, so one that is added, lost or moved fails the comparison.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> out;
    for (const auto& [k, v] : object.items()) out.push_back(k);
    return out;
}

TEST(FamiliesDigest, AgainstB3sumOverTheByteTable) {
    // b3sum over the little-endian byte table written out by hand for each code.
    struct Case {
        const char* name;
        const char* digest;
    };
    // These values fix the byte layout. Another order of supports or qubits, or another integer
    // width, would change them, and hashes stored earlier would no longer match. The steane digest
    // appears again as "families_hash" in the description test.
    const Case cases[] = {
        {"surface:3", "176a8a95921d227ea87dcb8525f97d02e101132344894c001e6403a398341223"},
        {"toric:2", "65972a87dc57f80a75eadd076e26856bdde07bf8b9d89f762eba7ce3b6bacd58"},
        {"steane", "4b88f70ce99e0e997ab30517971ce3c6235d1af08793f9dad1112c1dc8614f05"},
    };
    for (const Case& c : cases) {
        const auto named = parse_code(std::string(c.name));
        ASSERT_TRUE(named.ok());
        EXPECT_EQ(hex_digest(families_digest(named->code)), c.digest) << c.name;
    }
}

TEST(Certificate, DescriptionOnly) {
    const auto answer = describe_and_certify(SearchCertificateJ(R"({"code": "surface:5", "certify": false})"));
    ASSERT_TRUE(answer.ok()) << answer.error();
    // With certify false the answer ends after the description: no search runs and no
    // "certificate" member appears.
    EXPECT_EQ(keys_of(*answer), (std::vector<std::string>{"ok", "code"}));
    const Json& d = (*answer)["code"];
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"name", "family", "n", "k", "nominal_distance", "checks", "stabs",
                                                    "sectors", "families_hash", "layout", "decoders"}));
    EXPECT_EQ(d["name"], "surface:5");
    EXPECT_EQ(d["n"], 25);
    EXPECT_EQ(d["k"], 1);
    EXPECT_EQ(d["sectors"], "checks are Z-type and see X errors; stabs are X-type and see Z errors");
    EXPECT_EQ(d["decoders"], SearchCertificateJ(R"(["matching", "union_find", "relay_bp", "search"])"));
    const auto colour = describe_and_certify(SearchCertificateJ(R"({"code": "steane", "certify": false})"));
    ASSERT_TRUE(colour.ok());
    // A colour code's description has a "colors" member, which the list for surface:5 above lacks.
    EXPECT_EQ((*colour)["code"]["colors"], SearchCertificateJ("[1, 2, 0]"));
    EXPECT_EQ((*colour)["code"]["families_hash"], "4b88f70ce99e0e997ab30517971ce3c6235d1af08793f9dad1112c1dc8614f05");
}

TEST(Certificate, SurfaceFiveAtItsDistance) {
    // The text "no" is not the boolean false, so the certificate is still made.
    const auto answer = describe_and_certify(SearchCertificateJ(R"({"code": "surface:5", "certify": "no"})"));
    ASSERT_TRUE(answer.ok()) << answer.error();
    const Json& cert = (*answer)["certificate"];
    EXPECT_EQ(keys_of(cert), (std::vector<std::string>{"format", "code", "n", "k", "families", "distance", "x", "z",
                                                       "bound", "symmetries", "orbits", "method", "reading"}));
    EXPECT_EQ(cert["format"], "vop.rodavar.distance/1");
    EXPECT_EQ(cert["code"], "surface:d5");
    EXPECT_EQ(cert["distance"], 5);
    // The request gives no bound, and the search goes up to 5, the weight at which this code has
    // its first logical.
    EXPECT_EQ(cert["bound"], 5);
    EXPECT_EQ(cert["x"]["distance"], 5);
    EXPECT_EQ(cert["x"]["witness"].size(), 5u);
    // Equal to the distance, because each weight up to 4 was exhausted before the witness of
    // weight 5 was accepted.
    EXPECT_EQ(cert["z"]["no_logical_below"], 5);
    EXPECT_EQ(cert["symmetries"], 0);
    // With no symmetry to join qubits, each of the 25 is an orbit of its own.
    EXPECT_EQ(cert["orbits"], 25);
    // The correctable weight in the text follows from the distance: (5 - 1) / 2 = 2.
    EXPECT_EQ(cert["reading"],
              "Every logical operator has weight at least 5, in both sectors, by exhausting every support lighter than "
              "that; the witnesses have weight 5. Every error of weight up to 2 is correctable by a minimum-weight "
              "decoder.");
    // A null bound counts as one left out. Comparing whole certificates also shows that the search
    // is repeatable, node counts included.
    const auto null_bound = describe_and_certify(SearchCertificateJ(R"({"code": "surface:5", "bound": null})"));
    ASSERT_TRUE(null_bound.ok());
    EXPECT_EQ((*null_bound)["certificate"], cert);
}

TEST(Certificate, BoundBelowTheDistance) {
    const auto answer = describe_and_certify(SearchCertificateJ(R"({"code": "surface:5", "bound": 3})"));
    ASSERT_TRUE(answer.ok());
    const Json& cert = (*answer)["certificate"];
    // A search that stops at weight 3 cannot name the distance, so the member is null and the
    // proven part stands apart: nothing below 3 + 1 = 4.
    EXPECT_TRUE(cert["distance"].is_null());
    for (const char* sector : {"x", "z"}) {
        EXPECT_TRUE(cert[sector]["distance"].is_null());
        EXPECT_EQ(cert[sector]["witness"], SearchCertificateJ("[]"));
        EXPECT_EQ(cert[sector]["no_logical_below"], 4);
    }
    EXPECT_EQ(cert["reading"],
              "No logical lighter than 4 exists in either sector; the search stopped at weight 3, so the distance is "
              "not settled.");
}

TEST(Certificate, BoundRefusals) {
    // 0 and 25 sit just outside the range 1 to 24. The value 3.0 is refused for being a float,
    // although it equals an allowed bound.
    for (const char* bound : {"0", "25", "3.0", "-1", "\"3\""}) {
        // The bound is spliced in as raw JSON, so each spelling reaches the parser as written: 3.0
        // as a float, the quoted 3 as text.
        const std::string request = std::string(R"({"code": "surface:3", "bound": )") + bound + "}";
        const auto answer = describe_and_certify(Json::parse(request));
        ASSERT_FALSE(answer.ok()) << bound;
        EXPECT_EQ(answer.error(), "\"bound\" is the heaviest support to search, 1 to 24 [J009]");
    }
    // A request that is no object gets the same message as an object without a code.
    for (const char* request : {"5", "{}", "[]"}) {
        const auto answer = describe_and_certify(Json::parse(request));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), "give \"code\": a name like \"surface:5\" [J009]");
    }
    const auto bad_code = describe_and_certify(SearchCertificateJ(R"({"code": "surface:4"})"));
    ASSERT_FALSE(bad_code.ok());
    EXPECT_EQ(bad_code.error(), "surface:4: the rotated surface code takes an odd distance from 3 to 15 [J009]");
}

TEST(Certificate, HandedBackCertificates) {
    const auto first = describe_and_certify(SearchCertificateJ(R"({"code": "color:5"})"));
    ASSERT_TRUE(first.ok());
    Json request = SearchCertificateJ(R"({"code": "color:5"})");
    // Checking has two independent halves: each witness is tested against the code, and the search
    // is run again and its result compared with the document. "verified" needs both.
    request["certificate"] = (*first)["certificate"];
    const auto same = describe_and_certify(request);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(keys_of(*same), (std::vector<std::string>{"ok", "code", "check", "certificate"}));
    EXPECT_EQ((*same)["check"], SearchCertificateJ(R"({"verified": true, "witnesses": true, "search_reproduced": true,
        "why": "each witness is a logical of its stated weight, and the search, run again, gives the certificate node for node"})"));

    // Members in another order still reproduce.
    Json reordered = Json::object();
    const Json& cert = (*first)["certificate"];
    for (auto it = cert.rbegin(); it != cert.rend(); ++it) reordered[it.key()] = it.value();
    request["certificate"] = reordered;
    EXPECT_EQ((*describe_and_certify(request))["check"]["verified"], true);

    // Each case below starts from its own copy of cert, so one change does not carry over to the
    // next. A node count that is one too high leaves the witnesses valid and fails only the
    // comparison with the new search.
    Json nodes = cert;
    nodes["x"]["nodes"] = nodes["x"]["nodes"].get<std::uint64_t>() + 1;
    request["certificate"] = nodes;
    EXPECT_EQ((*describe_and_certify(request))["check"], SearchCertificateJ(R"({"verified": false, "witnesses": true,
        "search_reproduced": false, "why": "the search, run again, does not give this certificate"})"));

    Json as_float = cert;
    // 5.0 equals 5 in value, but the comparison also looks at the kind of number, so the document
    // no longer matches.
    as_float["bound"] = 5.0;
    request["certificate"] = as_float;
    EXPECT_EQ((*describe_and_certify(request))["check"]["search_reproduced"], false);

    // A witness moved off the logical violates its family.
    Json moved = cert;
    Json witness = moved["x"]["witness"];
    // color:5 has 19 qubits, so the remainder keeps the moved qubit in range: 18 becomes 0.
    witness[0] = (witness[0].get<std::uint64_t>() + 1) % 19;
    moved["x"]["witness"] = witness;
    request["certificate"] = moved;
    const auto bad = describe_and_certify(request);
    EXPECT_EQ((*bad)["check"]["witnesses"], false);
    // The repeated search cannot match this document either, yet the reason given is the witness,
    // which takes precedence.
    EXPECT_EQ((*bad)["check"]["why"], "a witness is not a logical of its stated weight");

    // A qubit listed twice counts in the weight but cancels in the overlaps.
    Json twice = cert;
    Json w2 = twice["z"]["witness"];
    // The list now has six entries while the stated distance is still 5, so the first check fails
    // on weight alone.
    w2.push_back(w2[0]);
    twice["z"]["witness"] = w2;
    request["certificate"] = twice;
    EXPECT_EQ((*describe_and_certify(request))["check"]["witnesses"], false);
    // Now the stated distance is 6 and agrees with the length. The repeated qubit cancels and
    // leaves only four in the overlaps, so the witness must still fail.
    twice["z"]["distance"] = w2.size();
    request["certificate"] = twice;
    EXPECT_EQ((*describe_and_certify(request))["check"]["witnesses"], false);

    // Not an object: both sectors read as null and pass, the document does not.
    request["certificate"] = "nothing";
    EXPECT_EQ((*describe_and_certify(request))["check"], SearchCertificateJ(R"({"verified": false, "witnesses": true,
        "search_reproduced": false, "why": "the search, run again, does not give this certificate"})"));
    // A certificate to check runs the search even when told not to certify.
    request["certify"] = false;
    // The request still holds the text "nothing" as its certificate, so even a value that is no
    // object brings on the search and a fresh certificate.
    EXPECT_TRUE(describe_and_certify(request)->contains("certificate"));
}

TEST(Certificate, SymmetriesAndOrbits) {
    const auto answer = describe_and_certify(SearchCertificateJ(R"({"code": "bb:72", "bound": 3})"));
    ASSERT_TRUE(answer.ok());
    const Json& cert = (*answer)["certificate"];
    EXPECT_EQ(cert["symmetries"], 2);
    // The two symmetries are shifts that carry a qubit to any place within its own half of the 72,
    // so two orbits of 36 remain.
    EXPECT_EQ(cert["orbits"], 2);
    // The certificate names the code in its own form, here by n and k, and not as the request
    // spelled it.
    EXPECT_EQ(cert["code"], "bb:[[72,12]]");
    EXPECT_EQ(cert["x"]["no_logical_below"], 4);
}

TEST(Certificate, MalformedCodesAndSymmetries) {
    // Every case below alters its own copy of this code, so the faults do not mix.
    auto named = *parse_code(Json("surface:3"));
    NamedCode odd = named;
    // The new support meets some check in an odd number of qubits, which is what breaks
    // commutation.
    odd.code.stabs[0] = {0, 1, 2};
    const auto not_code = describe_and_certify_code(odd, SearchCertificateJ("{}"));
    ASSERT_FALSE(not_code.ok());
    EXPECT_EQ(not_code.error(), "the two families do not commute: not a code [J009]");
    // Without certifying nothing is checked.
    EXPECT_TRUE(describe_and_certify_code(odd, SearchCertificateJ(R"({"certify": false})")).ok());

    NamedCode short_perm = named;
    // The first entry is the identity and passes; the second is too short. The message counts from
    // 0 and so names symmetry 1.
    short_perm.symmetries = {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}};
    EXPECT_EQ(describe_and_certify_code(short_perm, SearchCertificateJ("{}")).error(),
              "symmetry 1 is not a permutation of the 9 qubits [J009]");
    NamedCode repeated = named;
    // The length is right, but 0 appears twice and 1 is missing, so a length test alone would let
    // it through.
    repeated.symmetries = {{0, 0, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(describe_and_certify_code(repeated, SearchCertificateJ("{}")).error(),
              "symmetry 0 is not a permutation of the 9 qubits [J009]");
    NamedCode mirror = named;
    // The left-right mirror swaps the boundary types: no symmetry of this code.
    mirror.symmetries = {{2, 1, 0, 5, 4, 3, 8, 7, 6}};
    EXPECT_EQ(describe_and_certify_code(mirror, SearchCertificateJ("{}")).error(), "symmetry 0 does not map the code to itself [J009]");
    NamedCode turned = named;
    // The half turn maps the code to itself.
    turned.symmetries = {{8, 7, 6, 5, 4, 3, 2, 1, 0}};
    const auto ok = describe_and_certify_code(turned, SearchCertificateJ("{}"));
    ASSERT_TRUE(ok.ok()) << ok.error();
    // The turn sends q to 8 - q: the pairs 0-8, 1-7, 2-6 and 3-5, with 4 fixed, make five orbits.
    EXPECT_EQ((*ok)["certificate"]["orbits"], 5);
    EXPECT_EQ((*ok)["certificate"]["distance"], 3);
}

}  // namespace
}  // namespace vop::qec
