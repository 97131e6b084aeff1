// The provider offer the planner tests bring: a free silicon bench "lab" of 30 seconds.
#pragma once

#include <nlohmann/json.hpp>

#include "planner/provider_routes.hpp"

namespace planner_test_support {

inline vop::planner::ProviderOffer lab_offer() {
    vop::planner::ProviderOffer offer;
    offer.name = "lab";
    offer.device = "bench";
    offer.provenance = "silicon";
    offer.seconds = 30.0;
    offer.money = nlohmann::ordered_json{{"free", true}};
    offer.program = nlohmann::ordered_json::object();
    return offer;
}

}  // namespace planner_test_support
