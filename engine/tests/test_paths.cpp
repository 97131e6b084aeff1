// Where the public test vectors are: the one file compiled with their folder's path, so that
// the other test files compile the same in any checkout.
#include "test_support.hpp"

namespace vop_test {

std::optional<std::filesystem::path> vectors_path(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(VOP_VECTORS_DIR) / relative;
    if (!std::filesystem::exists(p)) return std::nullopt;
    return p;
}

}  // namespace vop_test
