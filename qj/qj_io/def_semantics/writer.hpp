#pragma once
// The canonical DEF text of a model: one fixed, byte-exact rendering that
// the semantic parser reads back and the DEF text inventory counts.
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_io/def_semantics/model.hpp"

namespace qj_io::def_semantics {

DefResult<std::string> export_canonical_def_subset_v1(const DefSemanticModelV1& model);

// Appends two spaces per level, the text and a line feed.
void line(std::string& out, int level, std::string_view text);
void write_placement(std::string& out, const DefPlacementV1& placement);
void write_nets(std::string& out, std::string_view keyword, const std::vector<DefNetV1>& nets);

}  // namespace qj_io::def_semantics
