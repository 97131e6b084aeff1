// A distance allowance spent greedily by a pass that may round, drop or merge angles: a change
// of distance 0 always fits; any other fits only while the distances taken so far plus its own
// stay within the limit, and a distance that is not a number never fits. One thread at a time.
#pragma once

#include <limits>

namespace vop {

class Allowance {
public:
    Allowance() = default;
    explicit Allowance(double limit) : limit_(limit) {}

    bool fits(double distance) const { return distance == 0.0 || taken_ + distance <= limit_; }
    // Takes the distance when it fits; answers whether it did.
    bool take(double distance) {
        if (!fits(distance)) return false;
        taken_ += distance;
        return true;
    }
    double taken() const { return taken_; }

private:
    double limit_ = std::numeric_limits<double>::infinity();
    double taken_ = 0.0;
};

}  // namespace vop
