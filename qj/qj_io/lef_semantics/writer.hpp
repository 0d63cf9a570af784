#pragma once
// Canonical LEF text: one fixed text per model, byte for byte, whatever
// order or spelling the model's source had.
#include <string>

#include "qj/qj_io/lef_semantics/model.hpp"

namespace qj_io::lef_semantics {

LefResult<std::string> export_canonical_lef_subset_v1(const LefSemanticModelV1& model);

}  // namespace qj_io::lef_semantics
