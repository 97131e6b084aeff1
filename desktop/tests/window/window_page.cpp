/*
 * Lets plain sequential test code wait on a page by iterating the default main context until a
 * flag turns true or a deadline passes. The page call and the timed pause both build on that one
 * loop, so the flag has to be set by a callback the loop dispatches.
 */
#include "window_page.hpp"

#include <webkit2/webkit2.h>

namespace vop::shell::testing {

bool spin_until(const bool& done, int seconds) {
    const gint64 until = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
    // The empty timer wakes the blocking iteration every 20 ms; without it a loop with no events
    // would sleep past the deadline.
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done;
}

void spin_for_ms(guint ms) {
    bool elapsed = false;
    g_timeout_add(ms, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &elapsed);
    spin_until(elapsed, 1 + int(ms / 1000));
}

std::string page_call(WebKitWebView* view, const std::string& body) {
    struct Outcome {
        bool done = false;
        std::string text;
    } outcome;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                out->text = std::string("throw: ") + (error ? error->message : "");
                if (error) g_error_free(error);
            } else {
                // A value without a JSON form, such as undefined, gives null here.
                char* json = jsc_value_to_json(value, 0);
                out->text = json ? json : "undefined";
                g_free(json);
                g_object_unref(value);
            }
            out->done = true;
        },
        &outcome);
    if (!spin_until(outcome.done, 120)) return "timeout";
    return outcome.text;
}

}  // namespace vop::shell::testing
