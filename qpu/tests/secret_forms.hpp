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
    // No one's first 16 bytes stand inside another, so each is taken out by its own forms alone.
    return {"tok\"bar7-0123456789abcdef0123", "back\\slash-k9Jq2mXv7Lp4Rw8Z", "tab\there-Hs6Tn1Yc5Gd3Fb0Q",
            "Qz7Wm2Lx9Kc4Vb8N\"after-sixteen"};
}

inline void expect_no_secret_form(const std::string& text, const std::vector<std::string>& secrets,
                                  const std::string& where) {
    for (const auto& secret : secrets) {
        // Escaped once in a message, and once more where that message is a string of a JSON text.
        const std::string once = Json(secret).dump().substr(1), twice = Json(once).dump().substr(1);
        const std::string forms[] = {secret, once.substr(0, once.size() - 1), twice.substr(0, twice.size() - 3),
                                     percent_encode(secret)};
        for (const auto& form : forms) {
            EXPECT_EQ(text.find(form), std::string::npos) << where << " shows " << form << " in " << text;
            EXPECT_EQ(text.find(form.substr(0, 16)), std::string::npos)
                << where << " shows the head of " << form << " in " << text;
        }
    }
}

}  // namespace vop::qpu::testing
