// Refusal records and the job-code catalogue.
#include <gtest/gtest.h>

#include "job/refusal.hpp"

namespace {

using namespace vop;

TEST(JobCodes, CatalogueShape) {
    const auto rows = job_code_catalog();
    EXPECT_EQ(rows.size(), 57u);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].code, rows[i].code);
    EXPECT_EQ(job_outcome_word(find_job_code("J030")->outcome), "retry");
    EXPECT_EQ(job_outcome_word(find_job_code("J107")->outcome), "defaulted");
}

TEST(RefusalJson, Records) {
    EXPECT_EQ(refusal_json("unknown method x; GET /v1/methods lists them [J010]").dump(),
              R"({"message":"unknown method x; GET /v1/methods lists them [J010]","code":"J010","codes":["J010"],)"
              R"("outcome":"refused","meaning":"A method that does not exist: the methods list names them."})");
    EXPECT_EQ(refusal_json("plain").dump(), R"({"message":"plain","code":null,"codes":[],"outcome":"failed","meaning":""})");
    const auto both = refusal_json("a [J011] then [Q004]");
    EXPECT_EQ(both["code"], "Q004");
    EXPECT_EQ(both["codes"], nlohmann::ordered_json::parse(R"(["J011", "Q004"])"));
    EXPECT_NE(both["meaning"], "");
}

TEST(CitedCodes, Edges) {
    struct Case {
        const char* message;
        std::vector<std::string_view> codes;
    } cases[] = {
        {"no such [J999]", {}},
        {"[J010]", {"J010"}},
        {"short [J01] and [j010]", {}},
        {"twice [J003] [J003]", {"J003", "J003"}},
        {"[[J003]]", {"J003"}},
    };
    for (const Case& c : cases) EXPECT_EQ(cited_codes(c.message), c.codes) << c.message;
    EXPECT_EQ(refusal_json("no such [J999]")["outcome"], "failed");
}

}  // namespace
