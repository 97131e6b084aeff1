// The window tests' entry: `probe` opens the window as the program does (with the stub handler)
// for the tests that look at it from outside; anything else runs the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/main_loop.hpp"
#include "shell/window.hpp"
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

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "probe") return vop::shell::run_window(vop::shell::testing::stub_handler());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
