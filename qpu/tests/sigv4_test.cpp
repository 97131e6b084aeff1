/*
 * Tests request signing from the innermost step outwards. Published canonical texts are carried
 * through string_to_sign and request_signature under a key from signing_key, then
 * canonical_request is checked for its path, headers and signed names, and last sign_request is
 * checked for the headers it appends. The closing test rebuilds each signed request as a receiver
 * would see it and has oracle_check judge the signature. Times and keys are passed in as
 * constants, so the results do not depend on the clock.
 */
#include "cloud_tasks/sigv4.hpp"

#include <gtest/gtest.h>

#include "sigv4_oracle.hpp"

namespace vop::qpu {
namespace {

// The AWS Signature Version 4 test suite (2015-08-30): each case's canonical request as
// published, the SHA-256 in its published string to sign, and its published signature.
// Key AKIDEXAMPLE / wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY, us-east-1, service "service".
struct SuiteVector {
    const char* name;
    // Already in canonical form: method, path, query, one line per header, an empty line, the
    // signed names and the payload hash. These texts go straight to string_to_sign, so the suite
    // does not exercise canonical_request.
    const char* canonical;
    // Lower-case hex; it must come out as the last line of the string to sign.
    const char* sts_hash;
    const char* signature;
};

// A macro rather than a constant, so that it joins the neighbouring string literals at compile
// time. It is the payload hash of the rows without a body; the form row carries a hash of its own.
#define SV4_EMPTY "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
const SuiteVector kSuite[] = {
    {"get-vanilla", "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
     "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
    {"post-vanilla", "POST\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87",
     "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
    {"get-vanilla-empty-query-key",
     "GET\n/\nParam1=value1\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "1e24db194ed7d0eec2de28d7369675a243488e08526e8c1c73571282f7c517ab",
     "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
    {"get-vanilla-query-order-key-case",
     "GET\n/\nParam1=value1&Param2=value2\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "816cd5b414d056048ba4f7c5386d6e0533120fb1fcfa93762cf0fc39e2cf19e0",
     "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
    {"get-utf8", "GET\n/%E1%88%B4\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "2a0a97d02205e45ce2e994789806b19270cfbbb0921b278ccf58f5249ac42102",
     "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
    {"get-space", "GET\n/example%20space/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "63ee75631ed7234ae61b5f736dfc7754cdccfedbff4b5128a915706ee9390d86",
     "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741"},
    {"get-slashes", "GET\n/example/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" SV4_EMPTY,
     "cb96b4ac96d501f7c5c15bc6d67b3035061cfced4af6585ad927f7e6c985c015",
     "9a624bd73a37c9a373b5312afbebe7a714a789de108f0bdfe846570885f57e84"},
    {"post-header-key-sort",
     "POST\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nx-amz-date:20150830T123600Z\n\nhost;my-header1;x-amz-date\n" SV4_EMPTY,
     "9368318c2967cf6de74404b30c65a91e8f6253e0a8659d6d5319f1a812f87d65",
     "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
    {"get-header-value-multiline",
     "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value1,value2,value3\nx-amz-date:20150830T123600Z\n\n"
     "host;my-header1;x-amz-date\n" SV4_EMPTY,
     "b7b6cbfd8a0430b78891e986784da2630c8a135a8595cec25b26ea94f926ee55",
     "ba17b383a53190154eb5fa66a1b836cc297cc0a3d70a5d00705980573d8ff790"},
    {"get-header-value-trim",
     "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nmy-header2:\"a b c\"\nx-amz-date:20150830T123600Z\n\n"
     "host;my-header1;my-header2;x-amz-date\n" SV4_EMPTY,
     "a726db9b0df21c14f559d0a978e563112acb1b9e05476f0a6a1c7d68f28605c7",
     "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
    {"post-x-www-form-urlencoded",
     "POST\n/\n\ncontent-type:application/x-www-form-urlencoded\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
     "content-type;host;x-amz-date\n9095672bbd1f56dfc5b65f3e153adc8731a4a654192329106275f4c7b24d0b6e",
     "42a5e5bb34198acb3e84da4f085bb7927f2bc277ca766e6d19c73c2154021281",
     "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
};
#undef SV4_EMPTY

// The bare secret, as signing_key expects it: the "AWS4" prefix that the standard puts before it
// is not part of this text.
constexpr const char* kSuiteSecret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
// The full timestamp goes to credential_scope and string_to_sign, while signing_key is given only
// the day, "20150830".
constexpr const char* kSuiteDate = "20150830T123600Z";

// The key depends on secret, day, region and service but not on the request, so one key derived
// before the loop serves each row.
TEST(SigV4Suite, StringToSignAndSignatureOfEachPublishedCanonicalRequest) {
    std::string scope = credential_scope(kSuiteDate, "us-east-1", "service");
    EXPECT_EQ(scope, "20150830/us-east-1/service/aws4_request");
    Sha256Digest key = signing_key(kSuiteSecret, "20150830", "us-east-1", "service");
    for (const auto& v : kSuite) {
        SCOPED_TRACE(v.name);
        std::string sts = string_to_sign(kSuiteDate, scope, v.canonical);
        // Three fixed lines and then the hash, with no newline at the end; a trailing newline
        // would change the signature.
        EXPECT_EQ(sts, std::string("AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n") + v.sts_hash);
        // Signs the text computed here, not the published one. When both checks fail for a row,
        // look at the string to sign first.
        EXPECT_EQ(request_signature(key, sts), v.signature);
    }
}

// Only the day differs between the two derivations, and the whole key changes with it. A key kept
// from one day therefore cannot sign for the next.
TEST(SigV4Suite, SigningKeyOfTheDocumentationsExample) {
    // The documentation's derivation example: iam, us-east-1, 20120215 and 20150830.
    Sha256Digest a = signing_key(kSuiteSecret, "20120215", "us-east-1", "iam");
    // signing_key gives raw digest bytes, since the next HMAC takes them as its key; hex_text is
    // needed only to compare them with the published text.
    EXPECT_EQ(hex_text(a.data(), a.size()), "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
    Sha256Digest b = signing_key(kSuiteSecret, "20150830", "us-east-1", "iam");
    EXPECT_EQ(hex_text(b.data(), b.size()), "c4afb1cc5771d871763a393e44b703571b55cc28424d1a5e86da6ed3c154a4b9");
}

// The two primitives under everything else here. If this test fails together with others, start
// with this one.
TEST(SigV4Hash, KnownDigests) {
    EXPECT_EQ(hex_sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231 case 2.
    Sha256Digest mac = hmac_sha256("Jefe", "what do ya want for nothing?");
    // The key is the first argument and the message the second; swapping them would give another
    // digest.
    EXPECT_EQ(hex_text(mac.data(), mac.size()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// An absent token and a present one sign different header lists, so the default is nullopt rather
// than an empty text.
SigningKeys suite_keys(std::optional<std::string> token = std::nullopt) {
    return SigningKeys{"AKIDEXAMPLE", kSuiteSecret, std::move(token)};
}

// The fields are filled by position: URL, headers, body, method. The body is absent, not empty,
// which AppendedHeadersInOrder relies on when it checks that signing adds none.
HttpRequest plain_get(std::string url) { return HttpRequest{std::move(url), {}, std::nullopt, HttpMethod::Get}; }

// The names must come out in lower case, sorted and joined by semicolons. Content-Type,
// Content-Length and the session token are named only when the request or the keys carry them.
TEST(SigV4Canonical, SignedHeaderNamesByRequestShape) {
    struct Case {
        const char* what;
        HttpRequest request;
        std::optional<std::string> token;
        const char* names;
    };
    // Accept is here to be left out: the expected names for this request hold content-type but no
    // accept.
    HttpRequest post{"https://h/x", {{"Content-Type", "application/json"}, {"Accept", "a"}}, std::string("{}"), HttpMethod::Post};
    // Two spellings of one header name. Lower-casing makes them equal, so the name may be listed
    // only once.
    HttpRequest two_types{"https://h/x", {{"content-TYPE", "first"}, {"Content-Type", "second"}}, std::string("{}"), HttpMethod::Post};
    HttpRequest with_length{"https://h/x", {{"Content-Length", "2"}}, std::string("{}"), HttpMethod::Put};
    const Case cases[] = {
        {"plain get", plain_get("https://h/x"), std::nullopt, "host;x-amz-content-sha256;x-amz-date"},
        {"session token", plain_get("https://h/x"), "tok", "host;x-amz-content-sha256;x-amz-date;x-amz-security-token"},
        {"content type", post, std::nullopt, "content-type;host;x-amz-content-sha256;x-amz-date"},
        {"content length", with_length, "t", "content-length;host;x-amz-content-sha256;x-amz-date;x-amz-security-token"},
        {"two content types", two_types, std::nullopt, "content-type;host;x-amz-content-sha256;x-amz-date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto canon = canonical_request(c.request, suite_keys(c.token), kSuiteDate, false);
        EXPECT_EQ(canon.signed_names, c.names);
    }
    // The list of names cannot tell which of the two values was signed. The text shows it: the
    // first one counts, and the second appears nowhere.
    auto canon = canonical_request(two_types, suite_keys(), kSuiteDate, false);
    EXPECT_NE(canon.text.find("\ncontent-type:first\n"), std::string::npos);
    EXPECT_EQ(canon.text.find("second"), std::string::npos);
}

TEST(SigV4Canonical, WholeTextOfAGetAndOfATrimmedHeader) {
    auto canon = canonical_request(plain_get("https://example.amazonaws.com/a"), suite_keys(), kSuiteDate, false);
    EXPECT_EQ(canon.payload_hash, hex_sha256(""));
    // The payload hash is expected twice, as the value of x-amz-content-sha256 and as the last
    // line. The empty line after the path is the query, which still takes its line when there is
    // none.
    EXPECT_EQ(canon.text,
              "GET\n/a\n\nhost:example.amazonaws.com\nx-amz-content-sha256:" + hex_sha256("") +
                  "\nx-amz-date:20150830T123600Z\n\nhost;x-amz-content-sha256;x-amz-date\n" + hex_sha256(""));
    // One empty line besides the empty query line.
    std::size_t empty_lines = 0;
    // Moving on by one character counts overlapping pairs as well, so a run of three newlines
    // would count as two. One stray empty line would thus raise the total to 3.
    for (std::size_t at = canon.text.find("\n\n"); at != std::string::npos; at = canon.text.find("\n\n", at + 1)) ++empty_lines;
    EXPECT_EQ(empty_lines, 2u);

    // Outer spaces are dropped for the signature and the single inner one stays: "  a b  " is
    // signed as "a b".
    HttpRequest spaced{"https://h/", {{"Content-Type", "  a b  "}}, std::string("x"), HttpMethod::Post};
    EXPECT_NE(canonical_request(spaced, suite_keys(), kSuiteDate, false).text.find("\ncontent-type:a b\n"), std::string::npos);
    auto signed_request = sign_request(spaced, "braket", "us-east-1", suite_keys(), kSuiteDate, false);
    // Trimming applies to the signed text only. The caller's header keeps its spaces and its place
    // in front of the appended ones.
    EXPECT_EQ(signed_request.headers[0].second, "  a b  ");
}

TEST(SigV4Canonical, PathEncodingForTaskAndStorageServices) {
    struct Case {
        const char* url;
        // True signs the path exactly as the URL has it, which is the S3 rule. False encodes each
        // segment once more, so "a%3Ab" becomes "a%253Ab" because the percent sign itself is
        // encoded.
        bool as_given;
        const char* path;
        const char* host;
    };
    // Beyond the two encodings, the rows fix that a double slash is kept, that a missing path
    // becomes "/", that a URL may come without a scheme, and that the host keeps its port and its
    // capitals.
    const Case cases[] = {
        {"https://h/rodavar-task/a:b", false, "/rodavar-task/a%3Ab", "h"},
        {"https://h/rodavar-task/a%3Ab", false, "/rodavar-task/a%253Ab", "h"},
        {"https://h/o/a%3Ab/c:d", true, "/o/a%3Ab/c:d", "h"},
        {"https://h/a//b", false, "/a//b", "h"},
        {"https://example.com", false, "/", "example.com"},
        {"example.com:8443", false, "/", "example.com:8443"},
        {"https://Host.Example:8443/x", false, "/x", "Host.Example:8443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto canon = canonical_request(plain_get(c.url), suite_keys(), kSuiteDate, c.as_given);
        // Skips the four characters of "GET" and its newline, then takes everything up to the next
        // newline, which is the path line.
        EXPECT_EQ(canon.text.substr(4, canon.text.find('\n', 4) - 4), c.path);
        EXPECT_NE(canon.text.find(std::string("\nhost:") + c.host + "\n"), std::string::npos);
    }
}

// The caller's headers come first, then Authorization, x-amz-date, x-amz-content-sha256 and, if
// there is a token, x-amz-security-token. The indices used below depend on this order.
TEST(SigV4Sign, AppendedHeadersInOrder) {
    HttpRequest get = with_header(plain_get("https://braket.us-east-1.example/x"), "Accept", "application/json");
    auto plain = sign_request(get, "braket", "us-east-1", suite_keys(), kSuiteDate, false);
    // A fatal check, because the lines after it index into the vector.
    ASSERT_EQ(plain.headers.size(), 4u);
    EXPECT_EQ(plain.headers[0].first, "Accept");
    EXPECT_EQ(plain.headers[1].first, "Authorization");
    // A search with rfind from position 0 is a prefix test. The signature after the prefix is left
    // open here and judged by the oracle test.
    EXPECT_EQ(plain.headers[1].second.rfind("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/braket/aws4_request, "
                                            "SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=", 0),
              0u);
    EXPECT_EQ(plain.headers[2], (std::pair<std::string, std::string>{"x-amz-date", kSuiteDate}));
    EXPECT_EQ(plain.headers[3], (std::pair<std::string, std::string>{"x-amz-content-sha256", hex_sha256("")}));
    EXPECT_EQ(plain.url, get.url);
    EXPECT_FALSE(plain.body);

    auto tokened = sign_request(get, "braket", "us-east-1", suite_keys("tok"), kSuiteDate, false);
    ASSERT_EQ(tokened.headers.size(), 5u);
    EXPECT_EQ(tokened.headers[4], (std::pair<std::string, std::string>{"x-amz-security-token", "tok"}));

    // Accept is unsigned; one byte of the body is not.
    auto other_accept = sign_request(with_header(plain_get(get.url), "Accept", "text/plain"), "braket", "us-east-1",
                                     suite_keys(), kSuiteDate, false);
    // Index 1 is Authorization, after Accept. The whole value is equal, so a changed Accept leaves
    // the signature as it was.
    EXPECT_EQ(other_accept.headers[1].second, plain.headers[1].second);
    // These requests have no headers of their own, so Authorization moves to index 0 and the body
    // hash to index 2.
    HttpRequest a{get.url, {}, std::string("{\"a\":1}"), HttpMethod::Post}, b = a;
    b.body = "{\"a\":2}";
    auto sa = sign_request(a, "braket", "us-east-1", suite_keys(), kSuiteDate, false);
    auto sb = sign_request(b, "braket", "us-east-1", suite_keys(), kSuiteDate, false);
    EXPECT_NE(sa.headers[0].second, sb.headers[0].second);
    EXPECT_NE(sa.headers[2].second, sb.headers[2].second);
}

TEST(SigV4Sign, WholeRequestsAgreeWithTheIndependentSigner) {
    struct Case {
        HttpRequest request;
        const char* service;
        bool as_given;
        std::optional<std::string> token;
        // The path as the receiver gets it, written out by hand rather than cut from the URL by
        // the code under test.
        const char* target;
    };
    const Case cases[] = {
        {plain_get("https://braket.eu-north-1.example/device/arn%3Aaws%3Abraket"), "braket", false, std::nullopt,
         "/device/arn%3Aaws%3Abraket"},
        {HttpRequest{"https://b.example/rodavar-task", {{"Content-Type", "application/json"}}, std::string("{\"shots\":1}"),
                     HttpMethod::Post},
         "braket", false, "session", "/rodavar-task"},
        {plain_get("https://bucket.s3.example/vop/t%3A1/results.json"), "s3", true, std::nullopt, "/vop/t%3A1/results.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.url);
        auto keys = suite_keys(c.token);
        auto s = sign_request(c.request, c.service, "eu-north-1", keys, "20261105T093005Z", c.as_given);
        testing::OracleRequest r;
        r.method = c.request.method == HttpMethod::Get ? "GET" : "POST";
        r.target = c.target;
        r.body = c.request.body.value_or("");
        r.headers.emplace("host", c.request.url.substr(8, c.request.url.find('/', 8) - 8));
        for (const auto& [n, v] : s.headers) {
            std::string lower;
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which a plain char may hold.
            for (char ch : n) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            r.headers.emplace(lower, v);
        }
        // An empty answer means that the oracle agrees; any other text is its objection.
        EXPECT_EQ(testing::oracle_check(r, "AKIDEXAMPLE", kSuiteSecret, "eu-north-1", c.service), "");
        // The same request under another secret must be refused, which shows that the oracle does
        // compare signatures.
        EXPECT_NE(testing::oracle_check(r, "AKIDEXAMPLE", "other", "eu-north-1", c.service), "");
    }
}

}  // namespace
}  // namespace vop::qpu
