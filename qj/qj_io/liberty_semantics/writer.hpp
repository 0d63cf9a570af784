#pragma once
// The canonical Liberty text of a model: one layout, one order, one written
// form per unit and number, two spaces of indentation per depth and one line
// feed after every line, so equal models always give the same bytes.
#include <string>
#include <string_view>

#include "qj/qj_io/liberty_semantics/model.hpp"

namespace qj_io::liberty_semantics {

[[nodiscard]] LibertyResult<std::string> export_canonical_liberty_subset_v1(const LibertySemanticModelV1& model);
// The text of a model that `canonical_model` has already returned; it is
// not validated again.
[[nodiscard]] std::string canonical_liberty_text(const LibertySemanticModelV1& canonical);

// Appends two spaces per depth, the text and one line feed.
void line(std::string& out, std::size_t depth, std::string_view text);

}  // namespace qj_io::liberty_semantics
