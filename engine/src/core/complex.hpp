// A complex number as two doubles: the one value type of amplitudes and matrix entries that the
// front end, the forms and the simulators all speak. Products are always written out as
// (ac - bd) + (ad + bc)i by their users, never left to a library.
#pragma once

namespace vop {

struct Complex {
    double re = 0.0;
    double im = 0.0;

    friend bool operator==(const Complex&, const Complex&) = default;
};

}  // namespace vop
