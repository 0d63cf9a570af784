#pragma once
// The lint model of a module: one flat record per module declaration of a
// unit, built once, listing its signals, processes, continuous assignments,
// instances and subroutine summaries, and saying as data what it could not
// see, so that rules stay blind rather than guess.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/rules/model/build_proc.hpp"
#include "rtl_compiler/rules/model/loops.hpp"
#include "rtl_compiler/rules/model/lvalue.hpp"
#include "rtl_compiler/rules/model/subroutine.hpp"
#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/sem/elab.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model {

using subroutine::NameSet;

enum class SignalKind : std::uint8_t { Net, Variable, Port };

struct SignalDecl {
  std::string name;
  source::PSpan span;
  bool is_net = false;
  bool is_output = false;
  SignalKind kind = SignalKind::Variable;
};

struct ContAssign {
  LValue target;
  cst::NodeId node = 0;
  source::PSpan span;
  bool understood = false;
};

struct Instance {
  std::string module_name;
  std::string instance_name;
  std::vector<std::string> idents;
  cst::NodeId node = 0;
  source::PSpan span;
};

// The loop-variable bindings under which one generate block is elaborated.
using GenEnv = std::vector<Binding>;

struct ModuleModel {
  std::string name;
  source::PSpan span;
  cst::NodeId node = 0;
  std::vector<SignalDecl> signals;
  std::vector<ProcBlock> procs;
  std::vector<ContAssign> cont_assigns;
  std::vector<Instance> instances;
  std::vector<subroutine::Subroutine> subroutines;
  // Empty when the module was fully understood.
  std::vector<coverage::Suppression> understanding;
  NameSet opaque_names;
  NameSet proc_locals;
  // Generate items left out because they are not elaborated in the module's
  // own parameter context.
  std::vector<source::PSpan> excluded_spans;
  std::map<cst::NodeId, std::map<GenEnv, std::uint64_t>> gen_envs;
  NameSet gen_declared_names;
  std::vector<sem::GenInstance> gen_instances;
  std::vector<sem::GenSelection> gen_selections;
  std::map<cst::NodeId, std::uint64_t> gen_trip_counts;
  bool has_generate = false;

  const SignalDecl* signal(std::string_view name) const;
  bool fully_understood() const { return understanding.empty(); }
};

// Every module declaration of the unit, in pre-order.
std::vector<ModuleModel> build(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                               const sem::SemModel& model, const LoopEval& loops);

Instance build_instance(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                        cst::NodeId decl);

// Adds the instances that generate elaboration drops in the module's own
// context but that some instance context keeps, then orders every module's
// instances by position.
void add_context_live_instances(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                                std::vector<ModuleModel>& models, std::span<const source::PSpan> live_spans);

using subroutine::subroutine_summaries_in;

// The generate instances whose nearest enclosing generate if, for or case is
// `construct`.
std::set<cst::NodeId> instances_under(std::span<const sem::GenInstance> instances, const cst::Cst& tree,
                                      cst::NodeId construct);

// The label of the first generate block among `blocks` whose key (its parent
// when that is a generate loop, else the block) maps to `value`.
std::optional<std::string> block_label(std::span<const cst::NodeId> blocks, const source::SourceMap& src,
                                       const lex::TokenStream& toks, const cst::Cst& tree,
                                       const std::map<cst::NodeId, std::uint32_t>& table, std::uint32_t value);

}  // namespace quor_rtl_compiler::rules::model
