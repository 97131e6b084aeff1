#include "receipt/receipt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "test_support.hpp"

namespace {

using vop::Json;
using Bytes = std::vector<std::uint8_t>;

Bytes unhex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

vop::SigningKey receipt_test_key(std::uint8_t fill = 7) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return vop::signing_key_from_seed(seed);
}

Json sample_request() {
    return Json::parse(R"({"program":"OPENQASM 3.0; qubit q; h q;","shots":1024,"method":"auto"})");
}

Json sample_result() {
    return Json::parse(R"({"counts":{"0":517,"1":507},"probabilities":[0.5048828125,0.4951171875],"ok":true})");
}

// The identity point and an order-2 point, as encodings.
const std::string kIdentityHex = "0100000000000000000000000000000000000000000000000000000000000000";
const std::string kOrderTwoHex = "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
// The group order L, little-endian.
const std::string kOrderHex = "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";
// y = p and y = p + 1: wide encodings of the points with y = 0 and y = 1.
const std::string kYEqualsPHex = "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
const std::string kYEqualsPPlusOneHex = "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";

vop::SignatureCheck receipt_verify(const Bytes& key, const Bytes& message, const Bytes& signature) {
    return vop::ed25519_verify_strict(std::span<const std::uint8_t, 32>(key.data(), 32), message,
                                      std::span<const std::uint8_t, 64>(signature.data(), 64));
}

TEST(Hex, LowerCaseHighNibbleFirst) {
    const Bytes bytes = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(vop::hex_bytes(bytes), "000fa5ff");
    vop::Digest32 d{};
    d[0] = 0xab;
    d[31] = 0x01;
    EXPECT_EQ(vop::hex_digest(d), "ab" + std::string(60, '0') + "01");
    EXPECT_EQ(vop::lower_hex_decode("000fa5ff", 4), bytes);
    EXPECT_FALSE(vop::lower_hex_decode("000FA5FF", 4));
    EXPECT_FALSE(vop::lower_hex_decode("000fa5f", 4));
    EXPECT_FALSE(vop::lower_hex_decode("000fa5fff", 4));
    EXPECT_FALSE(vop::lower_hex_decode("000fa5fg", 4));
}

TEST(Receipt, SignsDeterministicallyOverTheCanonicalTexts) {
    const auto key = receipt_test_key();
    const Json a = vop::sign_receipt(key, sample_request(), sample_result());
    EXPECT_EQ(a, vop::sign_receipt(key, sample_request(), sample_result()));
    EXPECT_EQ(a.dump(), Json::parse(a.dump()).dump());
    std::vector<std::string> names;
    for (const auto& [name, value] : a.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"alg", "canon", "key", "digest", "signature"}));
    EXPECT_EQ(a["alg"], "ed25519");
    EXPECT_EQ(a["canon"], "rfc8785");
    EXPECT_EQ(a["key"], vop::hex_bytes(key.public_key));
    EXPECT_EQ(a["digest"], vop::hex_digest(vop::receipt_digest(sample_request(), sample_result())));
    EXPECT_EQ(a["signature"].get<std::string>().size(), 128u);
    EXPECT_TRUE(vop::verify_receipt(sample_request(), sample_result(), a).empty());

    // Member order inside the documents does not matter.
    const Json reordered = Json::parse(R"({"method":"auto","shots":1024,"program":"OPENQASM 3.0; qubit q; h q;"})");
    EXPECT_EQ(vop::receipt_digest(reordered, sample_result()), vop::receipt_digest(sample_request(), sample_result()));
    EXPECT_TRUE(vop::verify_receipt(reordered, sample_result(), a).empty());
}

TEST(Receipt, DigestFramesBothCanonicalTexts) {
    Json large = sample_result();
    for (int i = 0; i < 40000; ++i) large["samples"].push_back(i * 0.25);
    for (const Json& result_value : {sample_result(), large}) {
        const std::string request = vop::canonical_json(sample_request());
        const std::string result = vop::canonical_json(result_value);
        std::string bytes = "vop:quantum-service-receipt";
        bytes += '\x02';
        for (const std::string* part : {&request, &result}) {
            for (int i = 7; i >= 0; --i) bytes += static_cast<char>((part->size() >> (8 * i)) & 0xff);
            bytes += *part;
        }
        EXPECT_EQ(vop::receipt_digest(sample_request(), result_value), vop::blake3(bytes));
    }
}

TEST(Receipt, ChangedDocumentsAndDigests) {
    const auto key = receipt_test_key();
    const Json receipt = vop::sign_receipt(key, sample_request(), sample_result());
    Json changed = sample_result();
    changed["counts"]["0"] = 518;
    EXPECT_EQ(vop::verify_receipt(sample_request(), changed, receipt), vop::ReceiptCheck{"digest_mismatch"});
    EXPECT_EQ(vop::verify_receipt(Json::object(), sample_result(), receipt), vop::ReceiptCheck{"digest_mismatch"});

    Json altered = receipt;
    std::string digest = altered["digest"];
    digest[0] = digest[0] == '0' ? '1' : '0';
    altered["digest"] = digest;
    EXPECT_EQ(vop::verify_receipt(sample_request(), sample_result(), altered),
              (vop::ReceiptCheck{"digest_mismatch", "bad_signature"}));

    Json extra = receipt;
    extra["note"] = "ignored";
    extra["version"] = 9;
    EXPECT_TRUE(vop::verify_receipt(sample_request(), sample_result(), extra).empty());
}

TEST(Receipt, MalformedEnvelopesAreReceiptForm) {
    const Json good = vop::sign_receipt(receipt_test_key(), sample_request(), sample_result());
    auto with = [&](const char* name, const Json& value) {
        Json r = good;
        r[name] = value;
        return r;
    };
    auto without = [&](const char* name) {
        Json r = good;
        r.erase(name);
        return r;
    };
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<Json> cases = {
        Json::array({good}),
        Json("receipt"),
        Json(nullptr),
        with("canon", "rfc8785 "),
        with("canon", 2),
        with("canon", nullptr),
        with("alg", "Ed25519"),
        without("alg"),
        without("key"),
        without("digest"),
        without("signature"),
    };
    for (const char* name : {"key", "digest", "signature"}) {
        const std::string text = good[name];
        cases.push_back(with(name, upper(text)));
        cases.push_back(with(name, text.substr(1)));
        cases.push_back(with(name, text + "0"));
        cases.push_back(with(name, 12345));
        cases.push_back(with(name, Json::array({text})));
    }
    for (const Json& receipt : cases)
        EXPECT_EQ(vop::verify_receipt(sample_request(), sample_result(), receipt), vop::ReceiptCheck{"receipt_form"})
            << receipt.dump();
}

TEST(Receipt, VersionOneTextAndTag) {
    const auto key = receipt_test_key();
    Json result = sample_result();
    result["energy"] = 1.0;  // "1.0" in the older text, "1" in the canonical one
    std::string bytes = "vop:quantum-service-receipt";
    bytes += '\x01';
    const Json request = sample_request();
    for (const Json* doc : {&request, static_cast<const Json*>(&result)}) {
        std::string text;
        vop::receipt_json_v1(*doc, text);
        for (int i = 7; i >= 0; --i) bytes += static_cast<char>((text.size() >> (8 * i)) & 0xff);
        bytes += text;
    }
    const vop::Digest32 digest = vop::blake3(bytes);
    Json receipt = Json::object();
    receipt["alg"] = "ed25519";
    receipt["key"] = vop::hex_bytes(key.public_key);
    receipt["digest"] = vop::hex_digest(digest);
    receipt["signature"] = vop::hex_bytes(vop::ed25519_sign(key, digest));
    EXPECT_TRUE(vop::verify_receipt(sample_request(), result, receipt).empty());

    receipt["canon"] = "rfc8785";
    EXPECT_EQ(vop::verify_receipt(sample_request(), result, receipt), vop::ReceiptCheck{"digest_mismatch"});
}

// A receipt over the right documents whose key or signature was replaced.
Json resigned(const Bytes& key, const Bytes& signature) {
    Json receipt = vop::sign_receipt(receipt_test_key(), sample_request(), sample_result());
    receipt["key"] = vop::hex_bytes(key);
    receipt["signature"] = vop::hex_bytes(signature);
    return receipt;
}

TEST(Receipt, KeysRefusedAsBadKey) {
    const Json good = vop::sign_receipt(receipt_test_key(), sample_request(), sample_result());
    const Bytes signature = unhex(good["signature"]);
    // An encoding whose y has no x on the curve: the first such small y.
    Bytes off_curve = unhex(kIdentityHex);
    for (std::uint8_t y = 2;; ++y) {
        off_curve[0] = y;
        if (!vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(off_curve.data(), 32))) break;
    }
    const std::vector<Bytes> keys = {
        Bytes(32, 0),                 // order 4
        unhex(kIdentityHex),          // the neutral element
        unhex(kOrderTwoHex),          // order 2
        off_curve,
        unhex(kYEqualsPHex),
        unhex(kYEqualsPPlusOneHex),
    };
    for (const Bytes& key : keys) {
        EXPECT_EQ(vop::verify_receipt(sample_request(), sample_result(), resigned(key, signature)),
                  vop::ReceiptCheck{"bad_key"})
            << vop::hex_bytes(key);
    }
    Json changed = sample_result();
    changed["ok"] = false;
    EXPECT_EQ(vop::verify_receipt(sample_request(), changed, resigned(Bytes(32, 0), signature)),
              (vop::ReceiptCheck{"digest_mismatch", "bad_key"}));
}

TEST(Receipt, SignaturesRefusedAsBadSignature) {
    const auto key = receipt_test_key();
    const Json good = vop::sign_receipt(key, sample_request(), sample_result());
    const Bytes pk(key.public_key.begin(), key.public_key.end());
    const Bytes signature = unhex(good["signature"]);
    const Bytes order = unhex(kOrderHex);

    Bytes s_plus_l = signature;  // S + L: the same scalar, a second encoding
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        carry += s_plus_l[32 + i] + order[i];
        s_plus_l[32 + i] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
    }
    Bytes small_r = signature;  // R replaced by the neutral element
    std::fill(small_r.begin(), small_r.begin() + 32, 0);
    small_r[0] = 1;
    Bytes zero_s = signature;
    std::fill(zero_s.begin() + 32, zero_s.end(), 0);
    Bytes flipped = signature;
    flipped[40] ^= 0x10;
    Bytes wide_r = signature;  // R's y not below p
    const Bytes p_plus_one = unhex(kYEqualsPPlusOneHex);
    std::copy(p_plus_one.begin(), p_plus_one.end(), wide_r.begin());
    for (const Bytes& sig : {s_plus_l, small_r, zero_s, flipped, wide_r, Bytes(64, 0)}) {
        EXPECT_EQ(vop::verify_receipt(sample_request(), sample_result(), resigned(pk, sig)),
                  vop::ReceiptCheck{"bad_signature"})
            << vop::hex_bytes(sig);
    }
}

// Fresh libsodium points: P + T for a torsion point T, and the decoding libsodium itself does.
Bytes add_points(const Bytes& p, const Bytes& q) {
    Bytes r(32);
    EXPECT_EQ(crypto_core_ed25519_add(r.data(), p.data(), q.data()), 0);
    return r;
}

TEST(Ed25519Strict, PointDecodingAgreesWithLibsodium) {
    ASSERT_GE(sodium_init(), 0);
    const Bytes identity = unhex(kIdentityHex);
    for (int i = 0; i < 3000; ++i) {
        Bytes s(32);
        randombytes_buf(s.data(), s.size());
        s[31] &= 0x7f;  // keep y below p in almost every draw; the sign bit is tried both ways
        if (i % 2) s[31] |= 0x80;
        Bytes out(32);
        const bool sodium_decodes = crypto_core_ed25519_add(out.data(), s.data(), identity.data()) == 0;
        ASSERT_EQ(vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(s.data(), 32)), sodium_decodes)
            << vop::hex_bytes(s);
    }
    // Multiples of the base point decode; so do torsion points and points with a torsion part,
    // which libsodium's own point check refuses.
    Bytes scalar(32, 0);
    for (int i = 1; i < 50; ++i) {
        scalar[0] = static_cast<std::uint8_t>(i);
        Bytes p(32);
        ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(p.data(), scalar.data()), 0);
        EXPECT_TRUE(vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(p.data(), 32)));
        const Bytes mixed = add_points(p, unhex(kOrderTwoHex));
        EXPECT_TRUE(vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(mixed.data(), 32)));
        EXPECT_EQ(crypto_core_ed25519_is_valid_point(mixed.data()), 0);
    }
    for (const std::string& hex : {kIdentityHex, kOrderTwoHex, std::string(64, '0')}) {
        const Bytes p = unhex(hex);
        EXPECT_TRUE(vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(p.data(), 32))) << hex;
    }
    // Refused by RFC 8032's decoding: y not below p, and x = 0 with its sign bit set.
    Bytes negative_zero_x = unhex(kIdentityHex);
    negative_zero_x[31] |= 0x80;
    for (const Bytes& p : {unhex(kYEqualsPHex), unhex(kYEqualsPPlusOneHex), negative_zero_x})
        EXPECT_FALSE(vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(p.data(), 32))) << vop::hex_bytes(p);
}

// A key with an order-2 part still verifies under the cofactorless equation when k is even.
TEST(Ed25519Strict, KeyWithTorsionPartIsAcceptedAndChecked) {
    const auto key = receipt_test_key(3);
    const Bytes pk(key.public_key.begin(), key.public_key.end());
    const Bytes mixed = add_points(pk, unhex(kOrderTwoHex));
    // The secret scalar: the clamped first half of SHA-512 of the seed, reduced mod L.
    std::uint8_t h[64];
    crypto_hash_sha512(h, key.seed.data(), 32);
    h[0] &= 248;
    h[31] &= 127;
    h[31] |= 64;
    std::uint8_t wide[64] = {};
    std::copy(h, h + 32, wide);
    std::uint8_t a[32];
    crypto_core_ed25519_scalar_reduce(a, wide);

    const Bytes message = {'m', 's', 'g'};
    bool made = false;
    for (int attempt = 0; attempt < 64 && !made; ++attempt) {
        std::uint8_t r[32], big_r[32], k_hash[64], k[32], ka[32];
        crypto_core_ed25519_scalar_random(r);
        ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(big_r, r), 0);
        crypto_hash_sha512_state st;
        crypto_hash_sha512_init(&st);
        crypto_hash_sha512_update(&st, big_r, 32);
        crypto_hash_sha512_update(&st, mixed.data(), 32);
        crypto_hash_sha512_update(&st, message.data(), message.size());
        crypto_hash_sha512_final(&st, k_hash);
        crypto_core_ed25519_scalar_reduce(k, k_hash);
        Bytes sig(64);
        std::copy(big_r, big_r + 32, sig.begin());
        crypto_core_ed25519_scalar_mul(ka, k, a);
        crypto_core_ed25519_scalar_add(sig.data() + 32, r, ka);
        // [S]B - [k](A + T) = R - [k]T, which is R exactly when k is even.
        const auto expected = (k[0] & 1) ? vop::SignatureCheck::bad_signature : vop::SignatureCheck::valid;
        EXPECT_EQ(receipt_verify(mixed, message, sig), expected);
        made = expected == vop::SignatureCheck::valid;
    }
    EXPECT_TRUE(made);
    // The plain key's signature does not carry over to the mixed key.
    const auto sig = vop::ed25519_sign(key, message);
    EXPECT_EQ(receipt_verify(pk, message, Bytes(sig.begin(), sig.end())), vop::SignatureCheck::valid);
    EXPECT_EQ(receipt_verify(mixed, message, Bytes(sig.begin(), sig.end())), vop::SignatureCheck::bad_signature);
}

// Every verdict agrees, the flagged edge cases included: non-canonical R and S, small-order R,
// S + L and R with y = 1 and the sign bit set are all refused, as Wycheproof expects.
TEST(Ed25519Strict, WycheproofVectors) {
    const auto path = vop_test::vectors_path("ed25519/wycheproof_ed25519_test.json");
    if (!path) GTEST_SKIP() << "the Wycheproof Ed25519 vectors are not in the vectors folder";
    const Json doc = Json::parse(vop_test::read_file(*path));
    int checked = 0;
    for (const Json& group : doc["testGroups"]) {
        const Bytes key = unhex(group["publicKey"]["pk"]);
        ASSERT_EQ(key.size(), 32u);
        for (const Json& test : group["tests"]) {
            const int id = test["tcId"];
            const Bytes message = unhex(test["msg"]);
            const Bytes sig = unhex(test["sig"]);
            const bool expected = test["result"] == "valid";
            // A signature of another length never reaches the check: the receipt's form refuses it.
            const bool accepted = sig.size() == 64 && receipt_verify(key, message, sig) == vop::SignatureCheck::valid;
            EXPECT_EQ(accepted, expected) << "tcId " << id << ": " << test["comment"];
            ++checked;
        }
    }
    EXPECT_EQ(checked, doc["numberOfTests"].get<int>());
}

// A key's checks are remembered per key: each verdict must stay with its own bytes, through
// keys one bit apart, keys that fail their checks and more keys than are remembered at once.
TEST(Ed25519Strict, KeyVerdictsStayWithTheirOwnKey) {
    ASSERT_GE(sodium_init(), 0);
    const Bytes message = {9, 8, 7};
    struct Case {
        Bytes key;
        Bytes signature;
        vop::SignatureCheck expected;
    };
    std::vector<Case> cases;
    for (std::uint8_t fill = 1; fill <= 6; ++fill) {
        const auto key = receipt_test_key(fill);
        const auto signed_by = vop::ed25519_sign(key, message);
        const Bytes public_key(key.public_key.begin(), key.public_key.end());
        const Bytes signature(signed_by.begin(), signed_by.end());
        cases.push_back({public_key, signature, vop::SignatureCheck::valid});
        // The key with its sign bit flipped, and with one bit of y changed: each has its own
        // verdict, whether it decodes or not.
        for (const auto& [at, bit] : {std::pair<std::size_t, std::uint8_t>{31, 0x80}, {0, 0x01}}) {
            Bytes other = public_key;
            other[at] ^= bit;
            const bool decodes = vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(other.data(), 32));
            cases.push_back({other, signature, decodes ? vop::SignatureCheck::bad_signature : vop::SignatureCheck::bad_key});
        }
        cases.push_back({unhex(kIdentityHex), signature, vop::SignatureCheck::bad_key});
        cases.push_back({Bytes(32, 0), signature, vop::SignatureCheck::bad_key});
        cases.push_back({unhex(kYEqualsPPlusOneHex), signature, vop::SignatureCheck::bad_key});
    }
    // Forwards, backwards, and each case twice running.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = round == 1 ? cases[cases.size() - 1 - i] : cases[i];
            for (int again = 0; again < (round == 2 ? 2 : 1); ++again) {
                EXPECT_EQ(receipt_verify(c.key, message, c.signature), c.expected) << round << " " << vop::hex_bytes(c.key);
            }
        }
    }
}

}  // namespace

namespace small_order_points {

// The canonical encodings of the eight points whose order divides 8.
const std::array<const char*, 8> kEncodings = {
    "0100000000000000000000000000000000000000000000000000000000000000",
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000080",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
};

// Eight distinct decodable encodings, each of a point P with [8]P the neutral element: the
// group has exactly eight such points and each one encoding, so this is all of them, and the
// verifier refuses every one as a key and as R.
TEST(Ed25519Strict, EverySmallOrderPointIsRefused) {
    ASSERT_GE(sodium_init(), 0);
    std::vector<Bytes> seen;
    for (const char* hex : kEncodings) {
        const Bytes p = unhex(hex);
        ASSERT_TRUE(vop::ed25519_point_decodes(std::span<const std::uint8_t, 32>(p.data(), 32))) << hex;
        Bytes twice(32), four(32), eight(32);
        const bool added = crypto_core_ed25519_add(twice.data(), p.data(), p.data()) == 0 &&
                           crypto_core_ed25519_add(four.data(), twice.data(), twice.data()) == 0 &&
                           crypto_core_ed25519_add(eight.data(), four.data(), four.data()) == 0;
        ASSERT_TRUE(added) << hex;
        EXPECT_EQ(vop::hex_bytes(eight), kIdentityHex) << hex;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), p), seen.end()) << hex;
        seen.push_back(p);
    }
    const auto key = vop::signing_key_from_seed(std::array<std::uint8_t, 32>{3});
    const Bytes message = {1, 2, 3};
    const auto good = vop::ed25519_sign(key, message);
    const Bytes signature(good.begin(), good.end());
    ASSERT_EQ(receipt_verify(Bytes(key.public_key.begin(), key.public_key.end()), message, signature), vop::SignatureCheck::valid);
    for (const Bytes& p : seen) {
        EXPECT_EQ(receipt_verify(p, message, signature), vop::SignatureCheck::bad_key) << vop::hex_bytes(p);
        Bytes with_r = signature;
        std::copy(p.begin(), p.end(), with_r.begin());
        EXPECT_EQ(receipt_verify(Bytes(key.public_key.begin(), key.public_key.end()), message, with_r),
                  vop::SignatureCheck::bad_signature)
            << vop::hex_bytes(p);
    }
}

}  // namespace small_order_points
