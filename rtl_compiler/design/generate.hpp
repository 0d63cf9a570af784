#pragma once
// The generate elaboration that the hierarchy and the context walk read:
// its gaps, whether it is complete, the generate blocks that exist (name
// prefix, genvar bindings, block node) and the regions it dropped.
#include "rtl_compiler/sem/elab.hpp"

namespace quor_rtl_compiler::design {

using GenerateElaboration = sem::Elaboration;
using GenerateBlock = sem::GenInstance;
using GenvarBindings = sem::GenBindings;

inline GenerateElaboration elaborate_generate(const source::SourceMap& src, const lex::TokenStream& tokens,
                                              const cst::Cst& tree, const sem::SemModel& model, cst::NodeId decl) {
  return sem::elab::elaborate(src, tokens, tree, model, decl);
}

}  // namespace quor_rtl_compiler::design
