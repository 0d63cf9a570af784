#pragma once
// What the hierarchy and the context walk read of the generate elaboration
// of one declaration: its gaps, whether it is complete, the generate blocks
// that exist (name prefix, genvar bindings, block node) and the regions it
// dropped.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/build.hpp"

namespace quor_rtl_compiler::design {

using GenvarBindings = std::vector<std::pair<std::string, sem::i128>>;

struct GenerateBlock {
  std::string prefix;
  GenvarBindings env;
  cst::NodeId block = 0;
};

struct GenerateElaboration {
  std::vector<coverage::Suppression> gaps;   // in the order recorded, each once
  bool complete = true;
  std::vector<GenerateBlock> blocks;         // in elaboration order
  std::set<cst::NodeId> excluded;            // every node of an unselected branch or loop body

  friend bool operator==(const GenerateElaboration& a, const GenerateElaboration& b) {
    if (a.gaps != b.gaps || a.complete != b.complete || a.excluded != b.excluded) return false;
    if (a.blocks.size() != b.blocks.size()) return false;
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
      if (a.blocks[i].prefix != b.blocks[i].prefix || a.blocks[i].env != b.blocks[i].env ||
          a.blocks[i].block != b.blocks[i].block) {
        return false;
      }
    }
    return true;
  }
};

// The generate elaboration of one declaration under one semantic model.
GenerateElaboration elaborate_generate(const source::SourceMap& src, const lex::TokenStream& tokens,
                                       const cst::Cst& tree, const sem::SemModel& model, cst::NodeId decl);

}  // namespace quor_rtl_compiler::design
