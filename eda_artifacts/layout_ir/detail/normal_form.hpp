#pragma once
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_eda_artifacts::layout_ir {

// True when normalize() would leave the document unchanged, so checks that
// need the normal form may read the document itself instead of a copy.
bool is_normalized(const LayoutIrV0& document);

}  // namespace quor_eda_artifacts::layout_ir
