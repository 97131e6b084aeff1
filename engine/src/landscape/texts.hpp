// Small texts landscape results are made of: a state as lumML writes it, an energy figure
// with a metric prefix and two significant digits, and a meter reading compared without its
// energy uncertainty.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "landscape/program/model.hpp"

namespace vop::landscape {

std::string state_text(const State& state);
// Picojoules, as "{v} {unit}" from pJ to kJ.
std::string energy_text(double picojoules);
// Rounded to two significant digits (halves upward), in fixed notation.
std::string two_digit_text(double x);
nlohmann::ordered_json without_energy_uncertainty(const nlohmann::ordered_json& value);

}  // namespace vop::landscape
