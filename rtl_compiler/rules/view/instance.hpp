#pragma once
// What the instance rules see: one instance declaration of a module in the
// rule context of that module. Before any rule looks, the view works out once
// what the instance connects to: the agreed port contract of its target under
// every generate environment it lives in, the connection lists of its items,
// whether every connection width is known, and otherwise why not.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/coverage/instance_outcome.hpp"
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::view {

using coverage::Suppression;
using cst::NodeId;

struct Contract {
  std::vector<design::Port> ports;
  bool widths_known = false;
};

struct Analysis {
  std::vector<std::pair<NodeId, NodeId>> items;   // (InstanceItem, PortConnList), in order
  coverage::InstanceOutcome outcome;
  std::optional<Contract> contract;
  bool bound = false;      // connections may be bound to the contract's ports
  bool measured = false;   // every connection width is known
};

// What one connection node binds to.
struct Binding {
  enum class Kind : std::uint8_t { Bound, NotAPort, BeyondPorts, Other };
  Kind kind = Kind::Other;
  const design::Port* port = nullptr;   // Bound
  std::string name;                     // NotAPort
};

// A connection that binds a port to a signal of the same name implicitly.
struct ImplicitBinding {
  const design::Port* port = nullptr;
  sem::SymbolId symbol = 0;
  source::PSpan span;
};

class InstanceView {
 public:
  InstanceView(const ctx::Ctx& ctx, const model::ModuleModel& model, const model::Instance& instance)
      : ctx_(&ctx), model_(&model), instance_(&instance) {}

  const ctx::Ctx& ctx() const { return *ctx_; }
  const model::ModuleModel& model() const { return *model_; }
  const model::Instance& instance() const { return *instance_; }

  // Computes the analysis once; later calls return the kept one.
  const Analysis& compute(design::ContractCache& cache, design::ResolutionStats& stats);
  // The analysis, computed on first need with a cache of its own.
  const Analysis& analysis();
  std::optional<coverage::InstanceOutcome> outcome() const {
    return analysis_ ? std::optional(analysis_->outcome) : std::nullopt;
  }
  // The first reason of the outcome, or "instantiated-module-not-given".
  Suppression why_not();
  coverage::InstanceOutcome record(bool analysed, std::vector<Suppression> reasons) const;

 private:
  const ctx::Ctx* ctx_;
  const model::ModuleModel* model_;
  const model::Instance* instance_;
  std::optional<Analysis> analysis_;
};

// Sorted by reason, then detail (absent first); the first of each reason kept.
std::vector<Suppression> first_per_reason(std::vector<Suppression> gaps);

Binding bind(const ctx::Ctx& ctx, const std::vector<design::Port>& ports, NodeId conn, std::size_t& positional);
std::optional<std::string> connection_port_name(const ctx::Ctx& ctx, NodeId conn);
// The name of a named connection written without parentheses (".a").
std::optional<std::string> named_shorthand_name(const ctx::Ctx& ctx, NodeId conn);
std::optional<sem::SymbolId> unique_lexical_symbol(const sem::ScopeTree& scopes, NodeId node, std::string_view name);
std::optional<ImplicitBinding> named_shorthand_binding(const ctx::Ctx& ctx, const std::vector<design::Port>& ports,
                                                       NodeId conn);
// Present only when the list holds exactly one well-formed ".*".
std::optional<std::vector<ImplicitBinding>> wildcard_bindings(const ctx::Ctx& ctx,
                                                              const std::vector<design::Port>& ports, NodeId list);
std::vector<Suppression> unmeasured_conns(const ctx::Ctx& ctx, const std::vector<design::Port>& ports, NodeId list);
// The connection's actual expression, when it has one.
std::optional<NodeId> actual_of(const ctx::Ctx& ctx, NodeId conn);

}  // namespace quor_rtl_compiler::rules::view
