// Credentials that quoting changes (a quote, a backslash, a tab, a quote past the 16th byte, a
// two-byte character across the 16th byte), and a check that a text holds none of them in any
// written form: as is, JSON-escaped, or percent-encoded, whole or its first 16 bytes (cut back
// to the start of a character the 16th byte falls in).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/percent_encode.hpp"
#include "lib/provider_client.hpp"

namespace vop::qpu::testing {

inline std::vector<std::string> quoting_secrets() {
    // No one's first 16 bytes stand inside another, so each is taken out by its own forms alone.
    return {"tok\"bar7-0123456789abcdef0123", "back\\slash-k9Jq2mXv7Lp4Rw8Z", "tab\there-Hs6Tn1Yc5Gd3Fb0Q",
            "Qz7Wm2Lx9Kc4Vb8N\"after-sixteen", "kkkkkkkkkkkkkkk\xC3\xA9tail-secret-xyz"};
}

// The first 16 bytes of a written form, cut back to the start of the character the 16th is in.
inline std::string secret_head(const std::string& form) {
    std::size_t n = std::min<std::size_t>(form.size(), 16);
    while (n > 0 && n < form.size() && (static_cast<unsigned char>(form[n]) & 0xC0) == 0x80) --n;
    return form.substr(0, n);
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
            EXPECT_EQ(text.find(secret_head(form)), std::string::npos)
                << where << " shows the head of " << form << " in " << text;
        }
    }
}

}  // namespace vop::qpu::testing
