#pragma once
// The shape the LEF and DEF paths share: a line inventory of the input
// becomes the summary, its notes follow the primary remark as located
// warnings.
#include <string_view>

#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/lef_def/inventory.hpp"

namespace qj_io::eda_artifact_inspect {

FormatInspection semantic_subset_format(lef_def::SemanticSubsetInspection inventory, std::string_view primary_code,
                                        std::string_view primary_message, std::string_view parser_id,
                                        std::string_view parser_version);

}  // namespace qj_io::eda_artifact_inspect
