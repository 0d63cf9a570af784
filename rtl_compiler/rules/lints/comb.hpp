#pragma once
// The rules of processes meant to describe combinational logic: a target of
// an always_comb that some path leaves unassigned (a latch), a non-blocking
// assignment in combinational code, and the old "always @(*)" form. The latch
// rule rests on a small path-sensitive analysis of which targets every path
// through the block assigns.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/rules/engine/traits.hpp"
#include "rtl_compiler/rules/model/build_proc.hpp"

namespace quor_rtl_compiler::rules::lints::comb {

using cst::NodeId;
using source::PSpan;

// What one statement (or list of statements) assigns on its paths.
struct Facts {
  std::set<std::string> must;             // assigned as a whole on every path
  std::map<std::string, PSpan> may;       // assigned on some path, first statement's span
  std::set<std::string> partial;          // assigned through a select or member on some path
  bool unresolved = false;                // some path holds a statement the model did not follow

  void note_may(const std::string& name, PSpan span) { may.emplace(name, span); }
};

// The block under analysis and its assignments by statement node (the later
// of two assignments of one node wins).
struct Env {
  const model::ProcBlock* proc = nullptr;
  std::map<NodeId, const model::Assignment*> by_node;
  static Env of(const model::ProcBlock& proc);
};

enum class Coverage : std::uint8_t { Full, Partial, Unresolved };

using CoverageMap = std::map<std::string, std::pair<Coverage, PSpan>>;

Facts walk(const cst::Cst& tree, NodeId stmt, const Env& env);
Facts seq(const cst::Cst& tree, NodeId node, const Env& env);
Facts join(std::span<const Facts> branches, bool exhaustive);
CoverageMap coverage(const cst::Cst& tree, const model::ProcBlock& proc);

class InferredLatch final : public engine::ProcTargetRule {
 public:
  engine::RuleId id() const override { return 6010; }
  void judge(engine::Site<engine::ProcTargetSubject> site, engine::Reporter& reporter) const override;
};

class NonBlockingInComb final : public engine::ProcAssignRule {
 public:
  engine::RuleId id() const override { return 6011; }
  void judge(engine::Site<engine::ProcAssignSubject> site, engine::Reporter& reporter) const override;
};

class AlwaysStar final : public engine::ProcRule {
 public:
  engine::RuleId id() const override { return 6013; }
  void judge(engine::Site<const view::ProcView*> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::comb
