#include "shell/script_bridge.hpp"

#include <webkit2/webkit2.h>

#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "shell/app_uri.hpp"
#include "shell/invoke_script.hpp"

namespace vop::shell {

namespace {

struct Bridge {
    CommandHandler handler;
    WebKitWebView* view;
};

// One call's answer slot: answered at most once, always on the main loop's thread.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void send(CommandReply answer) {
        if (answered_.exchange(true)) return;
        struct Delivery {
            std::shared_ptr<PendingReply> slot;
            CommandReply answer;
        };
        auto* delivery = new Delivery{self_.lock(), std::move(answer)};
        if (!delivery->slot) {
            delete delivery;
            return;
        }
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* d = static_cast<Delivery*>(data);
                d->slot->deliver(d->answer);
                return G_SOURCE_REMOVE;
            },
            delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
    }

    static std::shared_ptr<PendingReply> make(WebKitScriptMessageReply* reply, JSCContext* context) {
        auto slot = std::make_shared<PendingReply>(reply, context);
        slot->self_ = slot;
        return slot;
    }

private:
    void deliver(const CommandReply& answer) {
        if (!answer.ok) {
            webkit_script_message_reply_return_error_message(reply_, answer.text.c_str());
            return;
        }
        GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
        g_bytes_unref(bytes);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
    std::weak_ptr<PendingReply> self_;
};

bool read_text(JSCValue* message, const char* key, std::string& into) {
    JSCValue* member = jsc_value_object_get_property(message, key);
    const bool is_text = member && jsc_value_is_string(member);
    if (is_text) {
        GBytes* bytes = jsc_value_to_string_as_bytes(member);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        into.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    if (member) g_object_unref(member);
    return is_text;
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    const auto* bridge = static_cast<const Bridge*>(data);
    const char* page = webkit_web_view_get_uri(bridge->view);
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
    auto slot = PendingReply::make(reply, jsc_value_get_context(message));
    // No exception may unwind through WebKit's C frames: one that escapes the handler refuses the call.
    try {
        bridge->handler(std::move(name), std::move(args), [slot](CommandReply answer) { slot->send(std::move(answer)); });
    } catch (const std::exception& e) {
        slot->send(CommandReply{false, std::string("the command failed: ") + e.what()});
    } catch (...) {
        slot->send(CommandReply{false, "the command failed"});
    }
    return TRUE;
}

}  // namespace

void install_script_bridge(WebKitUserContentManager* content, WebKitWebView* view, CommandHandler handler) {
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
