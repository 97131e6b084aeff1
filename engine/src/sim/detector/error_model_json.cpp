#include "sim/detector/error_model_json.hpp"

namespace vop::detector {

void write_mechanisms_json(JsonTextWriter& out, const FlatErrorModel& model) {
    out.begin_array();
    for (const FlatErrorModel::Mechanism& m : model.mechanisms) {
        out.begin_object();
        out.key("detectors");
        out.begin_array();
        for (std::uint32_t d : model.detectors_of(m)) out.value(d);
        out.end_array();
        out.key("observables");
        out.value(m.observables);
        out.key("probability");
        out.value(m.probability);
        out.key("tag");
        if (const std::string* tag = model.tag_of(m)) {
            out.value(std::string_view(*tag));
        } else {
            out.null();
        }
        out.end_object();
    }
    out.end_array();
}

}  // namespace vop::detector
