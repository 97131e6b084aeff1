// The window tests' entry: `probe` opens the window as the program does (with the stub handler)
// for the tests that look at it from outside; anything else runs the tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/main_loop.hpp"
#include "shell/window.hpp"
#include "shell/window_hooks.hpp"
#include "window_page.hpp"
#include "window_stub.hpp"

namespace vop::shell::testing {

namespace {

std::mutex threads_lock;
std::vector<std::thread> threads;

}  // namespace

CommandHandler stub_handler() {
    return [](std::string name, std::string args, ReplyFn reply) {
        if (name == "signer") return reply({true, std::string("{\"did\":\"") + stub_did + "\"}"});
        if (name == "refuse") return reply({false, stub_refusal});
        if (name == "offthread") {
            std::lock_guard<std::mutex> hold(threads_lock);
            threads.emplace_back([args, reply] { reply({true, "offthread:" + args}); });
            return;
        }
        if (name == "twice") {
            reply({true, "first"});
            return reply({false, "second"});
        }
        if (name == "throw") throw std::runtime_error("the stub broke");
        if (name == "later") {
            std::lock_guard<std::mutex> hold(threads_lock);
            threads.emplace_back([args, reply] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                main_loop_post([args, reply] { reply({true, "later:" + args}); });
            });
            return;
        }
        reply({true, name + "|" + args});
    };
}

void join_stub_threads() {
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> hold(threads_lock);
        done.swap(threads);
    }
    for (auto& thread : done) thread.join();
}

}  // namespace vop::shell::testing

namespace {

// WebKit's helper processes inherit standard output and error and outlive the tests by seconds,
// which keeps whoever reads the tests' output (ctest) waiting. So the tests run in a child whose
// output comes through a pipe, and this process ends as soon as the child has, with its status.
int run_behind_pipe(int argc, char** argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        testing::InitGoogleTest(&argc, argv);
        const int status = RUN_ALL_TESTS();
        std::fflush(nullptr);
        _exit(status);
    }
    close(out[1]);
    char buffer[4096];
    const auto forward = [&] {
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            if (write(STDOUT_FILENO, buffer, static_cast<size_t>(n)) < 0) break;
        return n;
    };
    // Forward while the child runs; once it has ended, drain what it wrote and stop.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    for (;;) {
        forward();
        if (waitpid(child, &status, WNOHANG) == child) break;
        usleep(20 * 1000);
    }
    forward();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Opens the window, puts "yes" in the page's localStorage and IndexedDB when `keep`, prints what
// both held before ("kept: [local, indexed]"), closes the window and answers its exit status.
int probe_storage(bool keep) {
    vop::shell::WindowHooks hooks;
    hooks.loaded = [keep](WebKitWebView* view) {
        const std::string value = keep ? "'yes'" : "null";
        const std::string kept = vop::shell::testing::page_call(view, "const value = " + value + R"(;
            const db = await new Promise((ok, no) => {
                const open = indexedDB.open('caldra-test', 1);
                open.onupgradeneeded = () => open.result.createObjectStore('runs');
                open.onsuccess = () => ok(open.result);
                open.onerror = () => no(open.error);
            });
            const before = await new Promise((ok) => {
                const r = db.transaction('runs', 'readonly').objectStore('runs').get('kept');
                r.onsuccess = () => ok(r.result ?? null);
            });
            if (value !== null) await new Promise((ok, no) => {
                const t = db.transaction('runs', 'readwrite');
                t.objectStore('runs').put(value, 'kept');
                t.oncomplete = ok; t.onerror = () => no(t.error);
            });
            db.close();
            const local = localStorage.getItem('kept');
            if (value !== null) localStorage.setItem('kept', value);
            return [local, before];)");
        std::printf("kept: %s\n", kept.c_str());
        std::fflush(stdout);
        gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    };
    return vop::shell::open_window(vop::shell::testing::stub_handler(), hooks);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "probe") return vop::shell::run_window(vop::shell::testing::stub_handler());
    if (mode == "probe-keep" || mode == "probe-read") return probe_storage(mode == "probe-keep");
    // Listing the tests starts no helper process.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).starts_with("--gtest_list_tests")) {
            testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    const int status = run_behind_pipe(argc, argv);
    if (status >= 0) return status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
