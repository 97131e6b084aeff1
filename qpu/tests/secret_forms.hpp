// Credentials that quoting changes (a quote, a backslash, a tab, a quote past the 16th byte),
// and a check that a text holds none of them in any written form: as is, JSON-escaped, or
// percent-encoded, whole or its first 16 bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/percent_encode.hpp"
#include "lib/provider_client.hpp"

namespace vop::qpu::testing {

inline std::vector<std::string> quoting_secrets() {
    return {"tok\"bar7-0123456789abcdef0123", "back\\slash-0123456789abcdef", "tab\there-0123456789abcdef",
            "0123456789abcdef\"after-sixteen"};
}

inline void expect_no_secret_form(const std::string& text, const std::vector<std::string>& secrets,
                                  const std::string& where) {
    for (const auto& secret : secrets) {
        const std::string escaped = Json(secret).dump();
        const std::string forms[] = {secret, escaped.substr(1, escaped.size() - 2), percent_encode(secret)};
        for (const auto& form : forms) {
            EXPECT_EQ(text.find(form), std::string::npos) << where << " shows " << form << " in " << text;
            EXPECT_EQ(text.find(form.substr(0, 16)), std::string::npos)
                << where << " shows the head of " << form << " in " << text;
        }
    }
}

}  // namespace vop::qpu::testing
