#pragma once
// The read-only context of one rule run over one unit: the unit itself, its
// lint models, and the answers several rules and the reporting funnel share
// (is a span in code that was not understood, is a node synthesizable, under
// which loop environments is it evaluated).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/rules/model/loops.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/sem/class.hpp"
#include "rtl_compiler/sem/iface.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::ctx {

using cst::NodeId;
using source::PSpan;

// One connection that loses bits in every context that reaches it.
struct ContextWidthFinding {
  PSpan span;
  std::string port;
  std::string module;
  std::uint32_t destination_width = 0;
  std::uint32_t source_width = 0;
};

// What the rules need of the contextual width index of the run: the instance
// spans that are live in some instance context, and its verdict on the
// connection widths of an instance: known (with what loses bits) or unknown.
class ContextWidthIndex {
 public:
  virtual ~ContextWidthIndex() = default;
  // The findings of a widths-known verdict for exactly this span (an empty
  // list is a verdict too); nothing without such a verdict.
  virtual std::optional<std::vector<ContextWidthFinding>> widths_known(PSpan) const { return std::nullopt; }
  virtual std::span<const PSpan> context_live_spans() const = 0;
  // Some context-live instance span of the same unit contains the span.
  virtual bool contains_context_live_span(PSpan span) const = 0;
  // The reasons of a widths-unknown verdict for exactly this span.
  virtual std::optional<std::vector<coverage::Suppression>> widths_unknown(PSpan span) const = 0;
};

// One parsed unit of the run, borrowed.
struct UnitRef {
  const source::SourceMap* src = nullptr;
  const lex::TokenStream* tokens = nullptr;
  const cst::Cst* tree = nullptr;
};

enum class Synth : std::uint8_t { Yes, No, Unknown };

using Env = std::vector<model::Binding>;

// Iteration environments beyond this many are not enumerated.
inline constexpr std::size_t kMaxIterationEnvs = 8192;

class Ctx {
 public:
  Ctx(const sem::SemView& view, const std::vector<model::ModuleModel>& models, const model::LoopEval& loops);

  // Filled by the analysis step before the run.
  std::optional<source::UnitId> current_unit;
  const ContextWidthIndex* width_index = nullptr;
  const sem::IfaceWorld* iface_world = nullptr;
  const sem::ClassWorld* class_world = nullptr;
  const design::DesignIndex* design_index = nullptr;
  std::optional<std::span<const UnitRef>> units;

  const source::SourceMap& src() const { return *view_.src; }
  const lex::TokenStream& tokens() const { return *view_.tokens; }
  const cst::Cst& tree() const { return *view_.cst; }
  const sem::SemView& view() const { return view_; }
  const std::vector<model::ModuleModel>& models() const { return *models_; }
  const std::vector<PSpan>& inactive_spans() const { return inactive_; }
  // Whether the span overlaps an inactive span. Asked for nearly every node,
  // so answered by a search instead of a scan of every inactive span.
  bool overlaps_inactive(PSpan span) const;
  const model::LoopEval& loops() const { return *loops_; }
  bool unit_has_errors() const { return unit_has_errors_; }

  bool is_poisoned(PSpan span) const;
  bool is_class_poisoned(PSpan span) const;
  Synth in_synthesizable_context(NodeId node) const;
  // Every interface port of the module names a known interface and, when
  // given, exactly one modport of it.
  bool interface_ports_understood(NodeId module) const;
  std::optional<std::vector<Env>> iteration_envs(NodeId node) const;
  std::optional<std::vector<coverage::Suppression>> contextual_width_unknown(PSpan span) const;
  std::optional<std::vector<ContextWidthFinding>> contextual_width_findings(PSpan span) const;
  // The finding survives the inactive-region gate.
  bool passes_inactive_gate(PSpan span) const;

 private:
  bool expand_fors(std::span<const NodeId> loops, const Env& env, std::vector<Env>& out) const;

  sem::SemView view_;
  const std::vector<model::ModuleModel>* models_;
  const model::LoopEval* loops_;
  std::vector<PSpan> inactive_;
  // The inactive spans of each unit in start order, with the largest end
  // among each prefix.
  struct InactiveIndex {
    source::UnitId unit = 0;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> max_ends;
  };
  std::vector<InactiveIndex> inactive_index_;
  std::vector<PSpan> tree_poison_;   // Error and Unsupported nodes
  std::unordered_map<NodeId, std::uint8_t> verdicts_;
  // Per node: the nearest procedural block or continuous assignment among
  // it and its ancestors (cst::kNoNode when none), filled on first use so
  // that asking about every node of a deep statement chain stays linear.
  mutable std::vector<NodeId> host_;
  // Each module model's position in models(), by its declaration node.
  std::unordered_map<NodeId, std::size_t> model_at_;
  bool unit_has_errors_ = false;
};

bool overlaps(PSpan a, PSpan b);

}  // namespace quor_rtl_compiler::rules::ctx
