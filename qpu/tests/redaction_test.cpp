#include "lib/redaction.hpp"

#include <gtest/gtest.h>

#include <random>

#include "lib/percent_encode.hpp"
#include "secret_forms.hpp"

namespace vop::qpu {
namespace {

const std::string kMark = "\xE2\x80\xA6";

std::size_t char_len(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The two passes, written plainly: position by position, character by character. The cut-short
// head is the first 16 bytes cut back to a character's start; a character of the secret the
// text cuts short goes with the run, one the text goes on to write otherwise stays.
std::string naive_redact(const std::string& text, const std::string& secret) {
    if (secret.size() < 4) return text;
    std::string first;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, secret.size(), secret) == 0) {
            first += kMark;
            i += secret.size();
        } else {
            first += text[i++];
        }
    }
    if (secret.size() < 16) return first;
    std::size_t head = 16;
    while (head < secret.size() && continuation(secret[head])) --head;
    std::string out;
    for (std::size_t i = 0; i < first.size();) {
        if (first.compare(i, head, secret, 0, head) == 0) {
            std::size_t run = head;
            while (run < secret.size()) {
                const std::size_t len = char_len(static_cast<unsigned char>(secret[run]));
                std::size_t same = 0;
                while (same < len && i + run + same < first.size() && first[i + run + same] == secret[run + same]) ++same;
                if (same == len) {
                    run += len;
                    continue;
                }
                const std::size_t after = i + run + same;
                if (after == first.size() || !continuation(first[after])) run += same;
                break;
            }
            out += kMark;
            i += run;
        } else {
            out += first[i++];
        }
    }
    return out;
}

TEST(Redaction, NamedCases) {
    EXPECT_EQ(redact_secret("xabcyabc", "abc"), "xabcyabc");
    EXPECT_EQ(redact_secret("xabcdyabcd", "abcd"), "x" + kMark + "y" + kMark);
    EXPECT_EQ(redact_secret("aaaaaa", "aaaa"), kMark + "aa");
    const std::string s20 = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(redact_secret(s20.substr(0, 18) + "!", s20), kMark + "!");
    EXPECT_EQ(redact_secret(s20.substr(0, 15), s20), s20.substr(0, 15));
    EXPECT_EQ(redact_secret(s20 + s20, s20), kMark + kMark);
    EXPECT_EQ(redact_secret(s20 + s20.substr(0, 16), s20), kMark + kMark);
    std::vector<std::string> none;
    EXPECT_EQ(redact_secrets("text", none), "text");
    std::vector<std::string> nested = {"secret-long", "long"};
    EXPECT_EQ(redact_secrets("a secret-long and long", nested), "a " + kMark + " and " + kMark);
    // The 16th byte inside a character: the head is cut back to the character's start, and an
    // echo cut anywhere from there goes, the character's cut piece with it.
    const std::string multi = std::string(15, 'a') + "\xC3\xA9" + "zz";
    EXPECT_EQ(redact_secret(multi, multi), kMark);
    for (std::size_t cut = 15; cut < multi.size(); ++cut)
        EXPECT_EQ(redact_secret("[" + multi.substr(0, cut) + "]", multi), "[" + kMark + "]") << cut;
    EXPECT_EQ(redact_secret(multi.substr(0, 16), multi), kMark);
    // A text that goes on with a character of its own keeps it whole.
    EXPECT_EQ(redact_secret(std::string(15, 'a') + "\xC3\xA8zz", multi), kMark + "\xC3\xA8zz");
    EXPECT_EQ(redact_secret(std::string(14, 'a') + "\xC3\xA9", multi), std::string(14, 'a') + "\xC3\xA9");
    // A 3-byte character from byte 14 on: the head is 14 bytes.
    const std::string euro = std::string(14, 'b') + "\xE2\x82\xAC" + "tail";
    EXPECT_EQ(redact_secret(euro.substr(0, 14) + "\xE2\x82 x", euro), kMark + " x");
    EXPECT_EQ(redact_secret(euro.substr(0, 13), euro), euro.substr(0, 13));
}

TEST(Redaction, ChannelErrors) {
    std::optional<std::string> key = std::string("s3cr3t-key");
    auto http = redact_channel_error(ProviderError::http(401, "bad s3cr3t-key"), key);
    EXPECT_EQ(http.status, 401);
    EXPECT_EQ(http.text, "bad " + kMark);
    auto job = redact_channel_error(ProviderError::job("s3cr3t-key", "s3cr3t-key", "s3cr3t-key"), key);
    EXPECT_EQ(job.display(), "job " + kMark + " " + kMark + ": " + kMark);
    auto compile = ProviderError::of_compile(targets::NativeCheckError::coupling("s3cr3t-key"));
    EXPECT_EQ(redact_channel_error(compile, key).display(), compile.display());
    EXPECT_EQ(redact_channel_error(ProviderError::transport("s3cr3t-key"), std::nullopt).text, "s3cr3t-key");
}

TEST(Redaction, SecretStraddlingTheCutLeavesNothingInClear) {
    const std::string secret = "K7qPz3Lm9Xw2Rt5Yv8Nb";  // 20 bytes
    std::string body = std::string(390, 'x') + secret + std::string(600, 'y');
    std::vector<std::string> secrets = {secret};
    auto r = read_json_answer({body, 404}, secrets);
    ASSERT_FALSE(r);
    for (std::size_t at = 0; at + 10 <= secret.size(); ++at)
        EXPECT_EQ(r.error().text.find(secret.substr(at, 10)), std::string::npos) << at;
}

TEST(Redaction, MatchesNaiveReferenceOnSeededTexts) {
    std::mt19937_64 rng(1059);
    const std::string ascii[] = {"a", "b", "c"};
    const std::string wide[] = {"a", "\xC3\xA9", "\xE2\x82\xAC"};
    for (int round = 0; round < 20000; ++round) {
        const auto& alphabet = round % 2 ? wide : ascii;
        std::string secret;
        std::size_t want = 4 + rng() % 17;
        while (secret.size() < want) {
            const auto& next = alphabet[rng() % 3];
            if (secret.size() + next.size() > 20) break;
            secret += next;
        }
        if (secret.size() < 4) secret += "aaaa";
        std::string text;
        std::size_t pieces = rng() % 8;
        for (std::size_t p = 0; p < pieces; ++p) {
            switch (rng() % 3) {
                case 0: text += secret; break;
                case 1: text += secret.substr(0, rng() % (secret.size() + 1)); break;
                default:
                    for (std::size_t j = rng() % 5; j > 0; --j) text += alphabet[rng() % 3];
            }
        }
        ASSERT_EQ(redact_secret(text, secret), naive_redact(text, secret)) << "round " << round;
    }
}

TEST(Redaction, SeveralSecretsMatchTheNaiveReferenceInTurn) {
    std::mt19937_64 rng(2026);
    // The mark itself is a letter here, so secrets holding it are tried too.
    const std::string letters[] = {"a", "b", "\xC3\xA9", "\xE2\x82\xAC", kMark};
    for (int round = 0; round < 20000; ++round) {
        const std::size_t kinds = round % 3 ? 2 : 5;
        std::vector<std::string> secrets(1 + rng() % 3);
        for (std::size_t k = 0; k < secrets.size(); ++k) {
            auto& secret = secrets[k];
            if (k > 0 && rng() % 3 == 0) {
                // A prefix or an extension of the one before.
                const std::string& before = secrets[k - 1];
                secret = rng() % 2 ? before.substr(0, rng() % (before.size() + 1)) : before + letters[rng() % kinds];
                continue;
            }
            std::size_t want = 3 + rng() % 20;
            while (secret.size() < want) secret += letters[rng() % kinds];
        }
        std::string text;
        for (std::size_t p = rng() % 9; p > 0; --p) {
            const auto& s = secrets[rng() % secrets.size()];
            switch (rng() % 3) {
                case 0: text += s; break;
                case 1: text += s.substr(rng() % (s.size() + 1)).substr(0, rng() % (s.size() + 1)); break;
                default:
                    for (std::size_t j = rng() % 4; j > 0; --j) text += letters[rng() % kinds];
            }
        }
        std::string want = text;
        for (const auto& s : secrets) want = naive_redact(want, s);
        ASSERT_EQ(redact_secrets(text, secrets), want) << "round " << round;
    }
}

TEST(Redaction, WholeOccurrenceInsideACutShortRunWins) {
    // A periodic secret: a cut-short run from 0 is cut where the whole secret begins.
    const std::string secret = std::string(16, 'a') + "b" + std::string(16, 'a') + "c";
    const std::string text = std::string(16, 'a') + "b" + secret;
    EXPECT_EQ(redact_secret(text, secret), naive_redact(text, secret));
    EXPECT_EQ(redact_secret(text, secret), kMark + kMark);
    const std::string close = std::string(8, 'a') + secret;
    EXPECT_EQ(redact_secret(close, secret), naive_redact(close, secret));
    EXPECT_EQ(redact_secret(close, secret), std::string(8, 'a') + kMark);
    const std::string one[] = {"aaaa"};
    EXPECT_EQ(redact_secrets("aaaaaa", one), kMark + "aa");
    const std::string marked[] = {"x" + kMark + "y!", "abcd"};
    EXPECT_EQ(redact_secrets("abcdabcd", marked), kMark + kMark);
    const std::string across[] = {"abcd", kMark + kMark + "ef"};
    EXPECT_EQ(redact_secrets("abcdabcdef", across), kMark);
}

// A document built from a provider's texts: every string and key at any depth loses the
// secrets; numbers, booleans and what holds no secret stay as they were, in their order.
TEST(Redaction, EveryStringOfADocument) {
    const std::string secrets[] = {"tok-4f1c9a7e2b6d8035", "short"};
    Json doc = Json::parse(R"({"device": "tok-4f1c9a7e2b6d8035", "calibration": {"id": "cal tok-4f1c9a7e2b6d"},
        "notes": ["a", ["deep short"], 3, true, null], "tok-4f1c9a7e2b6d8035": {"z": 1, "a": 2}, "kept": "0101"})");
    redact_json_strings(doc, secrets);
    EXPECT_EQ(doc.dump(), R"({"device":")" + kMark + R"(","calibration":{"id":"cal )" + kMark + R"("},"notes":["a",["deep )" +
                              kMark + R"("],3,true,null],")" + kMark + R"(":{"z":1,"a":2},"kept":"0101"})");
    // Nesting as deep as an answer may hold: no recursion.
    Json deep = "short";
    for (int i = 0; i < 10000; ++i) deep = Json::array({std::move(deep)});
    redact_json_strings(deep, secrets);
    const Json* inner = &deep;
    while (inner->is_array()) inner = &(*inner)[0];
    EXPECT_EQ(*inner, kMark);
    // Secrets too short to take out change nothing.
    const std::string tiny[] = {"abc"};
    Json same = Json{{"abc", "abc"}};
    redact_json_strings(same, tiny);
    EXPECT_EQ(same.dump(), R"({"abc":"abc"})");
}

// A credential that quoting changes is found however the message wrote it: each writer this
// system quotes with, whole and cut short at every length from 16 bytes of the written form.
TEST(Redaction, EveryWrittenFormWholeAndCutShort) {
    const std::vector<std::string> secrets = testing::quoting_secrets();
    auto lower_percent = [](const std::string& text) {
        std::string out = percent_encode(text);
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] == '%') {
                out[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i + 1])));
                out[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i + 2])));
            }
        return out;
    };
    for (const auto& secret : secrets) {
        const std::string dumped = Json(secret).dump();
        const std::string forms[] = {secret, dumped, json_quoted(secret), percent_encode(secret), lower_percent(secret),
                                     Json{{"failure", {{"message", secret}}}}.dump()};
        for (const auto& form : forms) {
            for (std::size_t cut = 16; cut <= form.size(); ++cut) {
                const std::string text = "counts: outcome " + form.substr(0, cut) + " for 2 bits";
                const std::string clean = redact_secrets(text, secrets);
                testing::expect_no_secret_form(clean, secrets, "a cut at " + std::to_string(cut));
                EXPECT_EQ(clean.rfind("counts: outcome ", 0), 0u) << clean;
            }
        }
    }
    // The first form's run is the longest there: nothing of a quote-escaped tail stays.
    const std::string past = "Qz7Wm2Lx9Kc4Vb8N\"after-sixteen";
    const std::string one[] = {past};
    EXPECT_EQ(redact_secrets("[" + json_quoted(past) + "]", one), "[\"" + kMark + "\"]");
    EXPECT_EQ(redact_secrets("q=" + percent_encode(past).substr(0, 20), one), "q=" + kMark);
}

// Two keys that redact to one text stay two members, neither value lost.
TEST(Redaction, KeysThatRedactAlikeStayApart) {
    const std::string secrets[] = {"alpha-secret-one", "beta-secret-two"};
    Json doc = Json::parse(R"({"alpha-secret-one": 1, "beta-secret-two": 2, "kept": 3})");
    redact_json_strings(doc, secrets);
    EXPECT_EQ(doc.size(), 3u) << doc.dump();
    EXPECT_EQ(doc[kMark], 1);
    EXPECT_EQ(doc[kMark + " (2)"], 2);
    EXPECT_EQ(doc["kept"], 3);
}

}  // namespace
}  // namespace vop::qpu
