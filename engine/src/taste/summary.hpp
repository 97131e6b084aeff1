// What the engine has learned from a profile: how many choices and per axis, the (at most three)
// strongest leanings, how well the fit predicts each choice from those before it and with each
// held out (the last hundred at most), and the choices it measures the same on both sides.
#pragma once

#include "taste/profile.hpp"

namespace vop::taste {

Json taste_summary(const Profile& profile);

}  // namespace vop::taste
