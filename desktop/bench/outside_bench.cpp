// The outside world's costs beside their references, measured in the same run:
//   - llm_list_models on a 10 MiB answer from a server on 127.0.0.1 against a plain libcurl
//     transfer of the same URL into a discarding callback (limit: at most 1.3x);
//   - verify-update of a 256 MiB file against BLAKE2b-512 over the same bytes in memory
//     (limit: at least 0.7x its throughput) and against `minisign -V` (limit: at most 1.2x).
// Run by hand: build/desktop/outside_bench
#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include <httplib.h>

#include "main/model_server.hpp"
#include "main/updates.hpp"
#include "shell/minisign.hpp"
#include "shell/update_settings.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The median of `runs` timed calls after one unmeasured call.
double median_ms(int runs, const std::function<void()>& call) {
    // Takes first-use costs, such as filling the file cache, out of the figures.
    call();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        call();
        times.push_back(millis(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    // With 3 runs this is index 1, the true middle; an even count would give the upper of the two
    // middle times. There must be at least one run.
    return times[times.size() / 2];
}

// libcurl treats a return value other than the size it offered as a write error and aborts, so the
// full size is claimed although nothing is kept.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void plain_curl(const std::string& url) {
    // A new handle for each call means that each transfer opens its own connection.
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_perform(h);
    curl_easy_cleanup(h);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void model_server_figure() {
    httplib::Server server;
    // 10 << 20 is 10,485,760 bytes. The handler holds this string by reference, so it has to
    // outlive the serving thread, which is joined before the function returns.
    const std::string body(std::size_t{10} << 20, 'a');
    server.Get("/v1/models", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/plain"); });
    // Binding here rather than in the thread makes the port known before the URL is built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/v1";
    // Alternating calls, so a busy machine weighs on both alike.
    std::vector<double> ours_ms, plain_ms;
    for (int i = 0; i < 41; ++i) {
        auto start = Clock::now();
        if (!vop::desktop::llm_list_models(base)) std::fprintf(stderr, "llm_list_models failed\n");
        ours_ms.push_back(millis(Clock::now() - start));
        start = Clock::now();
        plain_curl(base + "/models");
        plain_ms.push_back(millis(Clock::now() - start));
    }
    std::sort(ours_ms.begin(), ours_ms.end());
    std::sort(plain_ms.begin(), plain_ms.end());
    // With 41 samples a side, index 20 is the exact median.
    const double ours = ours_ms[ours_ms.size() / 2], plain = plain_ms[plain_ms.size() / 2];
    std::printf("llm_list_models, 10 MiB answer: %.2f ms; plain libcurl: %.2f ms; ratio %.2fx (limit 1.3x)\n", ours,
                plain, ours / plain);
    // Makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    serving.join();
}

// Makes a throwaway key, signs a 256 MiB file with it, then times the program's check, the bare
// hash and minisign's own check. Where minisign is missing or fails to sign, the figure is skipped
// and the run goes on.
void verify_figure() {
    if (std::system("minisign -v >/dev/null 2>&1") != 0) {
        std::printf("verify-update: skipped, minisign is not installed (run scripts/setup)\n");
        return;
    }
    // The process number keeps two runs at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("outside_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "f").string(), pub = (dir / "k.pub").string(), sec = (dir / "k.sec").string();
    std::string bytes(std::size_t{256} << 20, '\0');
    randombytes_buf(bytes.data(), 1 << 20);
    // Copies the first, random MiB into the other 255, so that only one MiB has to be drawn.
    for (std::size_t at = 1 << 20; at < bytes.size(); at += 1 << 20) bytes.replace(at, 1 << 20, bytes, 0, 1 << 20);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // minisign reads it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string quiet = " >/dev/null 2>&1";
    // -W leaves the secret key without a password, so the run does not stop at a prompt.
    if (std::system(("minisign -G -W -f -p '" + pub + "' -s '" + sec + "'" + quiet).c_str()) != 0 ||
        std::system(("minisign -S -s '" + sec + "' -m '" + file + "' -t 'version:1.0.0'" + quiet).c_str()) != 0) {
        std::printf("verify-update: skipped, minisign could not make the key or the signature\n");
        std::filesystem::remove_all(dir);
        return;
    }
    std::ofstream((dir / "f.sig").string()) << vop::shell::encode_base64(slurp(file + ".minisig"));

    // Puts the key just made in place of the build's own updater settings; it has to happen before
    // the first verify call. The key goes in as base64 of the whole key file, as the signature
    // does above.
    vop::shell::replace_update_build({"{\"version\":\"0.1.3\",\"plugins\":{\"updater\":{\"pubkey\":\"" + vop::shell::encode_base64(slurp(pub)) + "\"}}}", ""});
    // The version matches the "version:1.0.0" that was signed into the trusted comment.
    const std::vector<std::string> args{file, (dir / "f.sig").string(), "1.0.0"};
    std::ostringstream out, err;
    const double ours = median_ms(3, [&] { vop::desktop::verify_update_mode(args, out, err); });
    // Holds the messages of all four calls, the unmeasured one included, and is printed only after
    // the timing.
    if (!err.str().empty()) std::fprintf(stderr, "%s", err.str().c_str());
    const double hash = median_ms(3, [&] {
        // 64 bytes of output make this BLAKE2b-512, and the null key of length 0 makes it unkeyed.
        unsigned char digest[64];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           nullptr, 0);
    });
    const std::string check = "minisign -V -q -p '" + pub + "' -m '" + file + "'" + quiet;
    const double theirs = median_ms(3, [&] {
        if (std::system(check.c_str()) != 0) std::fprintf(stderr, "minisign -V failed\n");
    });
    // 256e3 is 256 MiB times 1000 ms per second, so 512 ms comes out as 500 MiB/s. Both sides
    // cover the same bytes, so the throughput ratio is the times turned round: hash / ours.
    std::printf("verify-update, 256 MiB: %.1f ms (%.0f MiB/s); BLAKE2b-512 in memory: %.1f ms (%.0f MiB/s); "
                "throughput %.2fx (limit at least 0.7x)\n",
                ours, 256e3 / ours, hash, 256e3 / hash, hash / ours);
    std::printf("verify-update, 256 MiB: %.1f ms; minisign -V: %.1f ms; ratio %.2fx (limit 1.2x)\n", ours, theirs,
                ours / theirs);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
    // Done while the program still has one thread, because model_server_figure starts another.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    model_server_figure();
    verify_figure();
    return 0;
}
