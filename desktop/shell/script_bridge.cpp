/*
 * Connects the page's script calls to the command handler and carries each answer back as a
 * promise result. A call passes the page-address check and the shape check in on_call, then gets a
 * Slot whose ReplyFn may be called from another thread. The shared answered flag lets one reply
 * through, and on_window_thread brings both its delivery and the Slot's release to the window's
 * thread. install_script_bridge records that thread, so it has to run there before a call can
 * arrive.
 */
#include "shell/script_bridge.hpp"

#include <webkit2/webkit2.h>

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "shell/app_uri.hpp"
#include "shell/invoke_script.hpp"
#include "shell/main_loop.hpp"

namespace vop::shell {

namespace {

// Owned by the signal connection, whose destroy notifier deletes it; view is borrowed, with no
// reference taken.
struct Bridge {
    CommandHandler handler;
    WebKitWebView* view;
};

// The thread the window runs on: WebKit's objects are touched there only.
std::thread::id window_thread;

// Runs `task` on the window's thread: at once when already there, else through the main loop.
void on_window_thread(MainTask task) {
    if (std::this_thread::get_id() == window_thread) task();
    else main_loop_post(std::move(task));
}

// One call's answer slot: answered at most once; released on the window's thread wherever its
// last holder lets go of it.
struct Slot {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::atomic<bool> answered{false};
};

// WebKit lends reply and context for the length of the signal, so the slot takes its own
// references to answer later. The deleter may run on another thread, hence the hop before the
// unrefs.
std::shared_ptr<Slot> make_slot(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto* slot = new Slot{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
    return std::shared_ptr<Slot>(slot, [](Slot* held) {
        on_window_thread([held] {
            webkit_script_message_reply_unref(held->reply);
            g_object_unref(held->context);
            delete held;
        });
    });
}

void deliver(const Slot& slot, const CommandReply& answer) {
    if (!answer.ok) {
        webkit_script_message_reply_return_error_message(slot.reply, answer.text.c_str());
        return;
    }
    // The length travels with the bytes, so text holding a NUL reaches the page whole instead of
    // ending there.
    GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(slot.context, bytes);
    webkit_script_message_reply_return_value(slot.reply, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
}

ReplyFn reply_to(std::shared_ptr<Slot> slot) {
    return [slot = std::move(slot)](CommandReply answer) {
        // The exchange makes the claim atomic: if two threads reply at once, one reads false and
        // delivers, the other reads true and its answer is dropped.
        if (slot->answered.exchange(true)) return;
        on_window_thread([slot, answer = std::move(answer)] { deliver(*slot, answer); });
    };
}

bool read_text(JSCValue* message, const char* key, std::string& into) {
    JSCValue* member = jsc_value_object_get_property(message, key);
    const bool is_text = member && jsc_value_is_string(member);
    if (is_text) {
        GBytes* bytes = jsc_value_to_string_as_bytes(member);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // g_bytes_get_data may give null for zero bytes, so an empty literal stands in for it with
        // size 0.
        into.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    if (member) g_object_unref(member);
    return is_text;
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    const auto* bridge = static_cast<const Bridge*>(data);
    const char* page = webkit_web_view_get_uri(bridge->view);
    // Checked on each call, since the view's address can change after the script was injected; a
    // view with no address yet is refused too.
    if (!page || !is_app_uri(page)) {
        webkit_script_message_reply_return_error_message(reply, "the command bridge answers caldra://app/ pages only");
        return TRUE;
    }
    std::string name, args;
    if (!jsc_value_is_object(message) || !read_text(message, "name", name) || !read_text(message, "args", args)) {
        webkit_script_message_reply_return_error_message(
            reply, "a call names its command and gives its arguments as text: call caldraShell.core.invoke(name, args)");
        return TRUE;
    }
    // From here the slot answers, on the spot or after on_call has returned. The catch blocks use
    // the same ReplyFn, so a handler that replied and then threw keeps its first answer.
    const ReplyFn answer = reply_to(make_slot(reply, jsc_value_get_context(message)));
    // No exception may unwind through WebKit's C frames: one that escapes the handler refuses the call.
    try {
        bridge->handler(std::move(name), std::move(args), answer);
    } catch (const std::exception& e) {
        answer(CommandReply{false, std::string("the command failed: ") + e.what()});
    } catch (...) {
        answer(CommandReply{false, "the command failed"});
    }
    return TRUE;
}

}  // namespace

void install_script_bridge(WebKitUserContentManager* content, WebKitWebView* view, CommandHandler handler) {
    window_thread = std::this_thread::get_id();
    const std::string pattern = std::string(app_root) + "*";
    const gchar* allow[] = {pattern.c_str(), nullptr};
    const std::string source(invoke_script());
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    webkit_user_content_manager_register_script_message_handler_with_reply(content, invoke_channel, nullptr);
    auto* bridge = new Bridge{std::move(handler), view};
    const std::string signal = std::string("script-message-with-reply-received::") + invoke_channel;
    g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_call), bridge,
                          [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }, GConnectFlags{});
}

}  // namespace vop::shell
