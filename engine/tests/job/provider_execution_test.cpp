#include "job/provider_execution.hpp"

#include <gtest/gtest.h>

namespace vop {
namespace {

using Json = nlohmann::ordered_json;

Json client(std::string fields = R"(["action", "shots"])", std::string settings = R"({"verbatim_box": true})") {
    return Json::parse(R"({"stated_by": "client", "sent": {"fields": )" + fields + R"(, "settings": )" + settings +
                       R"(}, "verbatim": false, "mitigation": "default", "twirling": "off", "decoupling": "default",
                          "remapping": "default", "optimisation": "default"})");
}

Json provider() {
    return Json::parse(R"({"stated_by": "provider", "verbatim": false, "mitigation": "none", "twirling": "none",
                          "decoupling": "unknown", "remapping": "on", "optimisation": "off"})");
}

Json nobody() {
    return Json::parse(R"({"stated_by": "nobody", "verbatim": null, "mitigation": "unknown", "twirling": "unknown",
                          "decoupling": "unknown", "remapping": "unknown", "optimisation": "unknown"})");
}

std::string verdict(const Json& v) {
    auto r = read_execution(v);
    return r ? "accepted" : r.error();
}

Json with(Json v, const char* name, Json value) {
    v[name] = std::move(value);
    return v;
}

Json without(Json v, const char* name) {
    v.erase(name);
    return v;
}

TEST(ReadExecution, Rules) {
    const std::string client_words = R"(["off", "on", "default"])";
    const std::string provider_words = R"(["off", "on", "none", "unknown"])";
    struct Case {
        Json value;
        std::string message;
    } cases[] = {
        {nullptr, "`execution` is an object"},
        {"text", "`execution` is an object"},
        {without(client(), "stated_by"), "`stated_by` is client, provider or nobody"},
        {with(client(), "stated_by", "Client"), "`stated_by` is client, provider or nobody"},
        {with(client(), "stated_by", 1), "`stated_by` is client, provider or nobody"},
        {with(client(), "mitigation", "none"), "`mitigation` is one of " + client_words + " when the client states it"},
        {with(provider(), "twirling", "default"), "`twirling` is one of " + provider_words + " when the provider states it"},
        {without(client(), "optimisation"), "`optimisation` is one of " + client_words + " when the client states it"},
        {with(nobody(), "verbatim", false), "`verbatim` is true or false, or null when nobody states it"},
        {with(provider(), "verbatim", nullptr), "`verbatim` is true or false, or null when nobody states it"},
        {with(with(provider(), "verbatim", true), "remapping", "unknown"), "a program run as written is neither remapped nor optimised"},
        {without(client(), "sent"), "a client states what it `sent`"},
        {client(R"(["shots", "action"])"), "`sent` holds `fields`, the request's members in order, and `settings`"},
        {client(R"(["action", "action"])"), "`sent` holds `fields`, the request's members in order, and `settings`"},
        {with(client(), "sent", Json::parse(R"({"fields": [], "settings": {}, "more": 1})")),
         "`sent` holds `fields`, the request's members in order, and `settings`"},
        {client(R"(["action"])", R"({"/": 1})"), R"(the setting "/" is neither a pointer into a member sent nor a name)"},
        {client(R"(["action"])", R"({"/shots/x": 1})"), R"(the setting "/shots/x" is neither a pointer into a member sent nor a name)"},
        {client(R"(["action"])", R"({"": 1})"), R"(the setting "" is neither a pointer into a member sent nor a name)"},
        {client(R"(["action"])", R"({})"), "a client that turns something off or on says by which setting"},
        {with(provider(), "sent", Json::object()), "only a client states what it `sent`"},
        {with(provider(), "note", 3), "`note` is a sentence"},
        {with(with(provider(), "extra", 1), "more", 2), "`extra` is not a member of execution"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.value), c.message) << c.value.dump();

    for (const Json& fine : {client(), provider(), nobody(), with(with(provider(), "verbatim", true), "remapping", "none"),
                             with(client(), "note", "one sentence"), client(R"(["a/b"])", R"({"/a~1b/c": 1})"),
                             client(R"(["a~b"])", R"({"/a~0b": 1})"), client(R"([])", R"({"verbatim_box": 1})")})
        EXPECT_EQ(verdict(fine), "accepted") << fine.dump();
}

TEST(ExpectedStatements, EveryBuiltInRowReads) {
    const Json noisy = Json::parse(R"({"sent": {"settings": {"/noise/model": "ideal-9"}}})");
    struct Case {
        const char* kind;
        bool silicon;
        Json stated;
        std::size_t statements;
    } cases[] = {
        {"sampler-v2", true, nullptr, 1},   {"cloud-tasks", true, nullptr, 1}, {"cloud-tasks", false, nullptr, 1},
        {"prx-circuits", true, nullptr, 1}, {"native-turns", true, noisy, 1},  {"native-turns", false, noisy, 2},
        {"native-turns", false, nullptr, 1},
    };
    for (const auto& c : cases) {
        auto expected = expected_statements(c.kind, c.silicon, c.stated);
        ASSERT_TRUE(expected) << c.kind;
        ASSERT_EQ(expected->statements.size(), c.statements) << c.kind;
        for (const auto& s : expected->statements) EXPECT_EQ(verdict(s), "accepted") << s.dump();
    }
    EXPECT_EQ(expected_statements("cloud-tasks", true, nullptr)->statements[0]["sent"]["settings"].dump(), R"({"verbatim_box":true})");
    EXPECT_EQ(expected_statements("native-turns", false, noisy)->statements[1]["sent"]["settings"]["/noise/model"], "ideal-9");
    EXPECT_FALSE(expected_statements("http", true, nullptr));
    EXPECT_FALSE(expected_statements("process", true, nullptr));
    EXPECT_EQ(parse_counts_source("vendor_counts"), CountsSource::VendorCounts);
    EXPECT_FALSE(parse_counts_source("Shots"));
}

}  // namespace
}  // namespace vop
