/*
 * Turns a request path into a finished answer: it finds the packed file, decompresses it whole
 * into the body and picks the content type from the path's ending. HTML also gets a policy header,
 * and the nonce in that header must be the one put into the same body. An unknown path leaves the
 * default 404, while a failure after the lookup becomes a 500 with a text message.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include "shell/app_config.hpp"
#include "shell/packed_assets.hpp"
#include "shell/page_policy.hpp"

namespace vop::shell {

namespace {

std::string_view content_type_of(std::string_view path) {
    const auto ends = [&](std::string_view tail) { return path.ends_with(tail); };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    return "application/octet-stream";
}

ServedAsset server_fault(std::string message) {
    ServedAsset answer;
    answer.status = 500;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = std::move(message);
    return answer;
}

}  // namespace

ServedAsset serve_asset(std::string_view path) {
    // Rewritten before the lookup, so that the content type and the HTML test further down also
    // see the .html ending.
    if (path == "/") path = "/index.html";
    const PackedAsset* asset = nullptr;
    for (const PackedAsset& entry : packed_assets())
        if (entry.path == path) asset = &entry;
    if (!asset) return ServedAsset{};

    ServedAsset answer;
    answer.body.resize(asset->plain_size);
    size_t size = answer.body.size();
    // size goes in as the room in the buffer and comes back as the bytes written. A shorter result
    // would leave zero bytes at the end of the body, so it must equal plain_size as well.
    const auto decoded = BrotliDecoderDecompress(asset->size, asset->data, &size,
                                                 reinterpret_cast<uint8_t*>(answer.body.data()));
    if (decoded != BROTLI_DECODER_RESULT_SUCCESS || size != asset->plain_size)
        return server_fault("the page file " + std::string(path) + " built into this program does not decompress: rebuild it");

    answer.status = 200;
    answer.content_type = content_type_of(path);
    if (path.ends_with(".html")) {
        auto policy = content_security_policy();
        // A page without its policy is not served at all.
        if (!policy) return server_fault(policy.error());
        // A nonce new on every load admits the page's one inline style and nothing injected.
        const std::string nonce = fresh_style_nonce();
        // An empty nonce is the sign of failure, and the page is withheld rather than sent with
        // it.
        if (nonce.empty()) return server_fault("the random source failed: the page cannot be given its style nonce");
        answer.body = put_nonce(std::move(answer.body), nonce);
        answer.headers.emplace_back("Content-Security-Policy",
                                    extend_policy(policy.value(), script_hash_sources(), nonce));
    }
    return answer;
}

}  // namespace vop::shell
