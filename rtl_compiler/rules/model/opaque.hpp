#pragma once
// How much of a subtree the lint model cannot see, and why: parse errors,
// constructs the front end did not understand, and classes.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model::opaque {

using coverage::Suppression;

struct PoisonCost {
  // At most one "parse-error" and then one "unsupported-construct".
  std::vector<Suppression> reasons;
  // Identifiers inside opaque constructs the model tolerates: code it does
  // not follow may touch these names.
  std::set<std::string, std::less<>> opaque_names;
};

// The leading keyword of the node, when its first significant token is one.
std::optional<std::string_view> opaque_head(const source::SourceMap& src, const lex::TokenStream& toks,
                                            const cst::Cst& tree, cst::NodeId node);

PoisonCost poison_cost(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                       cst::NodeId root);

// "parse-error" when the subtree holds an error node, then
// "unsupported-construct" when it holds an unsupported one.
std::vector<Suppression> poison_reasons(const cst::Cst& tree, cst::NodeId node);

}  // namespace quor_rtl_compiler::rules::model::opaque
