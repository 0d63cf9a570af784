#pragma once
// Predicates and small extractors over one parsed unit, shared by the rules,
// the lint model and the design index.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::pred {

using cst::NodeId;

// The node or something below it is a class, a method body defined out of
// its class, a parse error or an unsupported construct.
bool subtree_has_poison(const cst::Cst& tree, NodeId node);

// The operands of a plain "=" or "<=" assignment; none for a compound
// assignment or when an operand is missing.
std::optional<std::pair<NodeId, NodeId>> assign_parts(const cst::Cst& tree, const lex::TokenStream& toks,
                                                      NodeId node);

// The node's first own punctuator is ":" (a plain part-select, not "+:" or "-:").
bool range_is_colon(const cst::Cst& tree, const lex::TokenStream& toks, NodeId node);

// The identifier of every name reference below the node, in pre-order,
// repeats included.
std::vector<std::string> name_refs_in(const cst::Cst& tree, const lex::TokenStream& toks,
                                      const source::SourceMap& src, NodeId node);

// Names whose drivers the dataflow rules cannot all see: everything an
// instantiation mentions, names that unfollowed code may write, names local to
// processes, generate-declared names and loop variables.
model::NameSet excluded_names(const model::ModuleModel& model);

}  // namespace quor_rtl_compiler::rules::pred
