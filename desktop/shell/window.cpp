/*
 * Builds the GTK window around a WebKit view and runs GTK's loop until the window is destroyed.
 * open_window first settles what can fail (display, settings, data folder), then wires the view
 * before loading the page, so the bridge script, the navigation rules and the main-loop poster are
 * in place when the page starts. After the loop it clears the poster, disconnects the hook and
 * drops its references.
 */
#include "shell/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string>

#include "shell/app_config.hpp"
#include "shell/app_scheme.hpp"
#include "shell/app_uri.hpp"
#include "shell/main_loop.hpp"
#include "shell/script_bridge.hpp"
#include "shell/website_data.hpp"
#include "shell/window_hooks.hpp"

namespace vop::shell {

namespace {

int cannot_open(std::string_view why) {
    std::cerr << "vop-quantum-desktop: the window opens: " << why << '\n';
    std::cerr.flush();
    return 101;
}

// The window shows caldra://app/ and nothing else: other addresses and new windows are refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // FALSE leaves the decision to WebKit's default; resource responses go that way, since only
    // addresses being opened are judged here.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && is_app_uri(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Null tells WebKit that no new view exists, so a script's window.open gets none.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

struct LoadedHook {
    std::function<void(WebKitWebView*)> run;
    bool done = false;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* hook = static_cast<LoadedHook*>(data);
    if (event != WEBKIT_LOAD_FINISHED || hook->done) return;
    // Set before run, so a load that finishes while the hook is running does not start it again.
    hook->done = true;
    hook->run(view);
}

// g_idle_add_full may be called from any thread, and the callback runs in the main loop. Default
// priority places it among ordinary events instead of behind idle work. The destroy notifier frees
// the task whether it ran or its source was removed first.
void post_to_gtk(MainTask task) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<MainTask*>(data))();
            return G_SOURCE_REMOVE;
        },
        new MainTask(std::move(task)), [](gpointer data) { delete static_cast<MainTask*>(data); });
}

WebKitWebContext* make_context(const std::string& data_folder) {
    const std::string cache = data_folder + "/cache";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_folder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    // The context keeps its own reference to the manager.
    g_object_unref(data);
    register_app_scheme(context);
    return context;
}

GtkWidget* make_window(const WindowSettings& settings) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* frame = GTK_WINDOW(window);
    gtk_window_set_title(frame, settings.title.c_str());
    gtk_window_set_role(frame, settings.label.c_str());
    gtk_window_set_default_size(frame, settings.width, settings.height);
    GdkGeometry limits{};
    limits.min_width = settings.min_width;
    limits.min_height = settings.min_height;
    gtk_window_set_geometry_hints(frame, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(frame, settings.resizable);
    return window;
}

}  // namespace

int open_window(const CommandHandler& handler, const WindowHooks& hooks) {
    if (!gtk_init_check(nullptr, nullptr))
        return cannot_open("no display (set DISPLAY, or run headless with VOP_DESKTOP_BRIDGE and VOP_DESKTOP_HEADLESS=1)");
    auto settings = window_settings();
    if (!settings) return cannot_open(settings.error());
    auto folder = make_website_data_folder();
    if (!folder) return cannot_open(folder.error());

    WebKitWebContext* context = make_context(folder.value());
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    // A new widget's reference is floating and the container would take it; sinking it here keeps
    // the view alive after the window is destroyed, for the disconnect and unref below.
    g_object_ref_sink(view);
    install_script_bridge(content, view, handler);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    LoadedHook loaded{hooks.loaded};
    // Not connected when there is no hook, as from run_window: calling an empty std::function
    // would throw.
    if (loaded.run) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &loaded);

    GtkWidget* window = make_window(settings.value());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The page's process is left to end by itself: ended at once, it would lose the page's
    // storage writes still on their way.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    set_main_loop_poster(post_to_gtk);
    const std::string page = std::string(app_root) + settings->url;
    webkit_web_view_load_uri(view, page.c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();
    set_main_loop_poster({});

    // loaded is about to leave the stack, so the handler pointing at it goes first, in case the
    // view outlives this call.
    g_signal_handlers_disconnect_by_data(view, &loaded);
    g_object_unref(view);
    g_object_unref(content);
    g_object_unref(context);
    return 0;
}

int run_window(const CommandHandler& handler) { return open_window(handler, {}); }

}  // namespace vop::shell
