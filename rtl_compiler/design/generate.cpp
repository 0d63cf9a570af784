#include "rtl_compiler/design/generate.hpp"

namespace quor_rtl_compiler::design {

namespace {

bool is_generate_kind(cst::NodeKind k) {
  return k == cst::NodeKind::GenerateRegion || k == cst::NodeKind::GenerateIf || k == cst::NodeKind::GenerateFor ||
         k == cst::NodeKind::GenerateCase || k == cst::NodeKind::GenerateBlock;
}

}  // namespace

GenerateElaboration elaborate_generate(const source::SourceMap&, const lex::TokenStream&, const cst::Cst& tree,
                                       const sem::SemModel&, cst::NodeId decl) {
  GenerateElaboration e;
  for (cst::NodeId n : tree.descendants(decl)) {
    if (!is_generate_kind(tree.node(n).kind)) continue;
    // Generate constructs are not unrolled in this build: everything under
    // them stays undecided.
    e.complete = false;
    e.gaps.push_back(coverage::Suppression::with_detail("generate-not-unrolled", "generate elaboration"));
    break;
  }
  return e;
}

}  // namespace quor_rtl_compiler::design
