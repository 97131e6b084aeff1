// Driving a loaded page from the test: spinning the main loop and calling into the page.
#pragma once

#include <glib.h>

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vop::shell::testing {

// Spins the main loop until `done`, at most `seconds`; answers `done`.
bool spin_until(const bool& done, int seconds);

void spin_for_ms(guint ms);

// The JSON of what the async function `body` returns in the page, "throw: {message}" when it
// throws, "timeout" after 20 seconds.
std::string page_call(WebKitWebView* view, const std::string& body);

}  // namespace vop::shell::testing
