// The fourteen built-in lumML programs, in the order the examples document lists them: what
// the model settles well and where it fails by construction.
#pragma once

#include <string>
#include <vector>

namespace vop::landscape {

struct LandscapeExample {
    std::string name;
    std::string program;
};

const std::vector<LandscapeExample>& landscape_examples();

}  // namespace vop::landscape
