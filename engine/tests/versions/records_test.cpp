/*
 * Tests reading histories from JSON and writing them back. Each case changes one small valid
 * version through with and without and wraps it with one_version; read_history then gives either
 * an exact message or versions that version_json turns back into JSON. What is read is normalised,
 * so the text written may differ from the text given. The last test covers the smaller readers,
 * which take single arguments of an operation and partly follow looser rules.
 */
#include "versions/records.hpp"

#include <gtest/gtest.h>

#include "versions/make.hpp"
#include "versions_support.hpp"

namespace vop::versions::records_test {
namespace {

// Holds just the members a version must have. The parents, note, review and seal are left out, and
// the writer leaves them out as well when they are empty or absent.
Json version_object() {
    return Json::parse(R"({"id": "v0", "source": "x", "by": {"kind": "person"}, "how": "start", "at": 5,
                          "digest": "d"})");
}

// Takes base by value, so the shared version object stays unchanged from case to case. An existing
// member is replaced and a new one is added.
Json with(Json base, const std::string& key, Json value) {
    base[key] = std::move(value);
    return base;
}

// Also works on a copy. Calls can be nested to drop several members.
Json without(Json base, const std::string& key) {
    base.erase(key);
    return base;
}

// The outer braces make an object, while Json::array is spelled out so that the single version
// becomes a list of one.
Json one_version(Json version) { return Json{{"versions", Json::array({std::move(version)})}}; }

// The messages are compared in full, so wording, quotes and backticks are all part of what callers
// can rely on.
TEST(VersionRecords, RefusalsNameTheProblem) {
    const Json v = version_object();
    // A value of the wrong kind is an "invalid type" (1.5 or true for a time), while a whole
    // number out of range is an "invalid value" (-1). When both id and digest are missing, id is
    // named first. "how" may be a string or an object with one key and a null value. Records may
    // also be given as arrays in member order: seven elements stop before the required time and
    // eleven are one too many for a version.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json::object(), "not a history: missing field `versions`"},
        {Json{{"versions", 5}}, "not a history: invalid type: integer `5`, expected a sequence"},
        {Json(nullptr), "not a history: invalid type: null, expected struct History"},
        {Json("h"), "not a history: invalid type: string \"h\", expected struct History"},
        {one_version(without(without(v, "id"), "digest")), "not a history: missing field `id`"},
        {one_version(without(v, "digest")), "not a history: missing field `digest`"},
        {one_version(with(v, "by", Json{{"kind", "robot"}})),
         "not a history: unknown variant `robot`, expected one of `person`, `assistant`, `agent`, `engine`, `origin`"},
        {one_version(with(v, "how", Json{{"merge", 1}})), "not a history: invalid type: integer `1`, expected unit"},
        {one_version(with(v, "how", Json::object())), "not a history: invalid value: map, expected map with a single key"},
        {one_version(with(v, "how", Json{{"a", nullptr}, {"b", nullptr}})),
         "not a history: invalid value: map, expected map with a single key"},
        {one_version(with(v, "how", Json{{"fork", nullptr}})),
         "not a history: unknown variant `fork`, expected one of `start`, `edit`, `proposal`, `merge`"},
        {one_version(with(v, "how", 3)), "not a history: invalid type: integer `3`, expected string or map"},
        {one_version(with(v, "at", -1)), "not a history: invalid value: integer `-1`, expected u64"},
        {one_version(with(v, "at", 1.5)), "not a history: invalid type: floating point `1.5`, expected u64"},
        {one_version(with(v, "at", true)), "not a history: invalid type: boolean `true`, expected u64"},
        {one_version(with(v, "source", 4)), "not a history: invalid type: integer `4`, expected a string"},
        {one_version(with(v, "parents", nullptr)), "not a history: invalid type: null, expected a sequence"},
        {one_version(with(v, "parents", Json::array({1}))), "not a history: invalid type: integer `1`, expected a string"},
        {one_version(with(v, "note", 3)), "not a history: invalid type: integer `3`, expected a string"},
        {one_version(with(v, "by", 2)), "not a history: invalid type: integer `2`, expected struct By"},
        {one_version(with(v, "review", Json{{"proposed", "p"}, {"offered", -2}, {"accepted", Json::array()}})),
         "not a history: invalid value: integer `-2`, expected usize"},
        {one_version(with(v, "review", Json{{"proposed", "p"}, {"offered", 1}})),
         "not a history: missing field `accepted`"},
        {one_version(with(v, "review", Json::array({"p"}))),
         "not a history: invalid length 1, expected struct Review with 4 elements"},
        {one_version(Json::array({"v0", Json::array(), "x", Json{{"kind", "person"}}, "start", nullptr, nullptr})),
         "not a history: invalid length 7, expected struct Version with 10 elements"},
        {one_version(Json::array({"v0", Json::array(), "x", Json{{"kind", "person"}}, "start", nullptr, nullptr, 1, "d",
                                  nullptr, 0})),
         "not a history: invalid length 11, expected fewer elements in array"},
        {one_version(with(v, "by", Json::array())), "not a history: invalid length 0, expected struct By with 2 elements"},
        {Json::array(), "not a history: invalid length 0, expected struct History with 1 element"},
        {one_version(7), "not a history: invalid type: integer `7`, expected struct Version"},
    };
    // The input is printed with each check, since the table alone does not show which row failed.
    for (const auto& [value, message] : cases) {
        auto read = read_history(value);
        ASSERT_FALSE(read) << value.dump();
        EXPECT_EQ(read.error(), message) << value.dump();
    }
}

TEST(VersionRecords, OptionalMembersReadAndWriteBack) {
    // An empty list of versions is a readable history; refusing it is left to callers that need a
    // version.
    EXPECT_TRUE(read_history(Json{{"versions", Json::array()}})->versions.empty());
    const Json v = version_object();
    // The version as given, and the form it must have once it has been read and written again.
    struct Case {
        Json given;
        Json written;
    };
    // Empty parents, a null note, a null review and a null seal all vanish, but an empty note
    // stays, so reading is not the same as starting a history with an empty note. Unknown members
    // are dropped at each level. A seal is kept whatever its value, even 7, and is not judged
    // here. In the array forms, trailing optional elements may be left out: nine elements make a
    // version without a seal, and four make a review with its blocked list.
    const std::vector<Case> cases = {
        {v, v},
        {with(v, "parents", Json::array()), v},
        {with(v, "note", nullptr), v},
        {with(v, "note", ""), with(v, "note", "")},
        {with(v, "colour", "red"), v},
        {with(v, "by", Json{{"kind", "person"}, {"hair", 1}}), v},
        {with(v, "how", Json{{"start", nullptr}}), v},
        {with(v, "seal", nullptr), v},
        {with(v, "seal", 7), with(v, "seal", 7)},
        {with(v, "review", nullptr), v},
        {with(v, "review", Json{{"proposed", "p"}, {"offered", 2}, {"accepted", {1}}, {"extra", 0}}),
         with(v, "review", Json{{"proposed", "p"}, {"offered", 2}, {"accepted", {1}}})},
        {with(v, "review", Json::array({"p", 2, {0}, {1}})),
         with(v, "review", Json{{"proposed", "p"}, {"offered", 2}, {"accepted", {0}}, {"blocked", {1}}})},
        {with(v, "by", Json::array({"assistant", "Ada"})), with(v, "by", Json{{"kind", "assistant"}, {"name", "Ada"}})},
        {Json::array({"v0", Json::array(), "x", Json{{"kind", "person"}}, "start", nullptr,
                      nullptr, 5, "d"}),
         v},
    };
    for (const auto& [given, written] : cases) {
        auto read = read_history(one_version(given));
        ASSERT_TRUE(read) << given.dump() << ": " << read.error();
        ASSERT_EQ(read->versions.size(), 1u);
        // Member order is the writer's own test below.
        EXPECT_EQ(nlohmann::json::parse(version_json(read->versions[0]).dump()), nlohmann::json::parse(written.dump()))
            << given.dump();
    }
}

TEST(VersionRecords, WrittenMembersKeepTheirOrder) {
    // Every member is filled in, since an absent one would be left out and its place in the order
    // would go untested.
    Version v;
    v.id = "v1";
    v.parents = {"v0"};
    v.source = "s";
    v.by = By{AuthorKind::agent, "bot"};
    v.how = How::proposal;
    v.note = "n";
    v.review = Review{"p", 3, {0, 2}, {1}};
    v.at = 9;
    v.digest = "d";
    // "z" comes before "a" to show that the seal's own members are written in the order they were
    // given, not sorted.
    v.seal = Json{{"z", 1}, {"a", 2}};
    EXPECT_EQ(version_json(v).dump(),
              R"({"id":"v1","parents":["v0"],"source":"s","by":{"kind":"agent","name":"bot"},"how":"proposal","note":"n",)"
              R"("review":{"proposed":"p","offered":3,"accepted":[0,2],"blocked":[1]},"at":9,"digest":"d","seal":{"z":1,"a":2}})");
    // The same version twice: the answer lists what it is given without looking for repeated ids.
    const Json answer = history_answer({v, v}, "v1");
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer.begin().key(), "history");
    EXPECT_EQ(answer["history"]["versions"].size(), 2u);
    EXPECT_EQ(answer["version"], "v1");
    // The order of the two members is fixed as well: first the history, then the version it speaks
    // of.
    EXPECT_EQ((++answer.begin()).key(), "version");
    // Read back, every member survives.
    auto again = read_history(answer["history"]);
    ASSERT_TRUE(again);
    EXPECT_EQ(version_json(again->versions[1]), version_json(v));
}

// The argument readers put the operation's name in front of the message where they are given one,
// so the same fault reads differently for commit, merge and start.
TEST(VersionRecords, ArgumentReaders) {
    // A missing "by" is read as null, and arguments that are not an object count as having none,
    // hence the same message in both cases.
    EXPECT_EQ(read_by_argument(Json::array(), "commit").error(), "commit: by: invalid type: null, expected struct By");
    EXPECT_EQ(read_by_argument(Json::object(), "merge").error(), "merge: by: invalid type: null, expected struct By");
    EXPECT_EQ(read_by_argument(Json{{"by", {{"kind", "x"}}}}, "start").error(),
              "start: by: unknown variant `x`, expected one of `person`, `assistant`, `agent`, `engine`, `origin`");
    // A null name is the same as no name.
    auto by = read_by_argument(Json{{"by", {{"kind", "engine"}, {"name", nullptr}}}}, "start");
    ASSERT_TRUE(by);
    EXPECT_EQ(*by, (By{AuthorKind::engine, std::nullopt}));
    EXPECT_EQ(note_argument(Json{{"note", "hi"}}), std::optional<std::string>("hi"));
    // The note reader has no error to give: a note that is not a string simply counts as absent.
    EXPECT_EQ(note_argument(Json{{"note", 4}}), std::nullopt);
    EXPECT_EQ(note_argument(Json::array({"note"})), std::nullopt);
    EXPECT_EQ(blocked_argument_error("propose", "x"), "propose: blocked: x");
    // Order and repeats are kept, and no upper bound is applied, since the reader does not know
    // how many items were offered.
    EXPECT_EQ(*read_index_list(Json::array({3, 0, 3})), (std::vector<std::uint64_t>{3, 0, 3}));
    EXPECT_EQ(read_index_list(Json(nullptr)).error(), "invalid type: null, expected a sequence");
    // As in a review, -1 is a whole number out of range, but "1" is the wrong type and is not
    // converted.
    EXPECT_EQ(read_index_list(Json::array({-1})).error(), "invalid value: integer `-1`, expected usize");
    EXPECT_EQ(read_index_list(Json::array({"1"})).error(), "invalid type: string \"1\", expected usize");
}

}  // namespace
}  // namespace vop::versions::records_test
