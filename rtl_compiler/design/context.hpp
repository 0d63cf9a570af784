#pragma once
// The contextual width index: for every instance site whose connection
// widths depend on the context that instantiates its module, the width
// findings that hold in every live context, or why that cannot be decided.
// The index walks each module in every context the design gives it, measures
// the candidate sites there and merges the observations into one verdict
// per site. It never reports a diagnostic and never fails.
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/design/generate.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::design::context {

// Module visits of one build, over all roots, and the deepest visit.
inline constexpr std::uint64_t kVisitBudget = 65536;
inline constexpr std::uint32_t kMaxWalkDepth = 7;

namespace reason {
inline constexpr std::string_view kConnectionWidthUnknown = "connection-width-unknown";
inline constexpr std::string_view kInoutPort = "inout-port-not-modelled";
}  // namespace reason

struct SpanHash {
  std::size_t operator()(const source::PSpan& s) const {
    return (static_cast<std::size_t>(s.unit) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::size_t>(s.start) << 21) ^
           s.end;
  }
};

// Span order: unit, then start, then end.
std::strong_ordering compare_spans(const source::PSpan& a, const source::PSpan& b);

// One connection that loses bits.
struct WidthFinding {
  source::PSpan span;
  std::string port;
  std::string module;
  std::uint32_t destination_width = 0;
  std::uint32_t source_width = 0;

  friend bool operator==(const WidthFinding&, const WidthFinding&) = default;
  friend std::strong_ordering operator<=>(const WidthFinding& a, const WidthFinding& b);
};

using Measurement = std::variant<std::vector<WidthFinding>, Suppression>;

// The connections of one instance declaration, resolved in `view` (the
// instantiating module in its context).
Measurement measure_instance(const DesignIndex& index, const sem::SemView& view, NodeId instance_decl,
                             std::string_view name);
Measurement measure_instance_item(const sem::SemView& view, NodeId instance_item, std::string_view name,
                                  std::span<const Port> ports);

// One interface-port binding of a context, as far as the key of the context
// sees it.
struct BindingKey {
  std::string port;
  std::string interface;
  std::optional<std::string> modport;
  std::vector<std::pair<std::string, i128>> params;
  bool scalar = false;
  friend bool operator==(const BindingKey&, const BindingKey&) = default;
};

// One instance context of one declaration.
struct ContextKey {
  struct Param {
    std::string name;
    std::optional<i128> scalar;
    std::vector<std::pair<std::string, i128>> members;
    friend bool operator==(const Param&, const Param&) = default;
  };
  std::size_t unit = 0;
  NodeId module = 0;
  std::vector<Param> params;
  std::vector<BindingKey> bindings;   // sorted

  static ContextKey make(std::size_t unit, NodeId module, std::span<const sem::ParamOverride> overrides,
                         std::vector<BindingKey> bindings);
  friend bool operator==(const ContextKey&, const ContextKey&) = default;
};

struct ContextKeyHash {
  std::size_t operator()(const ContextKey& k) const;
};

using GenvarList = std::vector<std::pair<std::string, i128>>;

struct ChildOverrideKey {
  ContextKey context;
  GenvarList environment;
  NodeId decl = 0;
  std::size_t child_unit = 0;
  NodeId child_module = 0;
  friend bool operator==(const ChildOverrideKey&, const ChildOverrideKey&) = default;
};

struct ChildOverrideKeyHash {
  std::size_t operator()(const ChildOverrideKey& k) const;
};

using SharedOverrides = std::shared_ptr<const std::vector<sem::ParamOverride>>;
using ChildOverrides = std::variant<SharedOverrides, Suppression>;

struct ChildOverrideCacheEntry {
  std::vector<sem::ParamOverride> parent_overrides;
  std::vector<BindingKey> parent_bindings;
  ChildOverrides result;
};

using ChildOverrideCache = std::unordered_map<ChildOverrideKey, std::vector<ChildOverrideCacheEntry>, ChildOverrideKeyHash>;

ChildOverrides cached_child_overrides(ChildOverrideCache& cache, const ContextKey& parent,
                                      std::span<const sem::ParamOverride> parent_overrides,
                                      std::span<const BindingKey> parent_bindings, const GenvarList& environment,
                                      NodeId instance_decl, std::size_t child_unit, NodeId child_module,
                                      const sem::SemView& parent_view, const Target& child,
                                      timing::StageTimings& timings);

// A write-once cell of a shared elaboration.
using ElaborationCell = std::shared_ptr<const GenerateElaboration>;

template <class Elaborate>
std::shared_ptr<const GenerateElaboration> cached_elaboration(ElaborationCell& cell, Elaborate&& elaborate,
                                                              timing::Duration& time, std::uint64_t& calls,
                                                              std::uint64_t& hits, std::uint64_t& misses) {
  if (cell) {
    ++hits;
    return cell;
  }
  ++misses;
  cell = timing::time_into(time, [&] { return std::make_shared<const GenerateElaboration>(elaborate()); });
  ++calls;
  return cell;
}

// ---- candidate sites and exact shapes ----

using CandidateMap = std::unordered_map<source::PSpan, Suppression, SpanHash>;

struct CandidateScan {
  CandidateMap candidates;
  std::uint64_t poison_requests = 0;
  std::uint64_t poison_builds = 0;
  std::uint64_t poison_skips_no_direct_interface = 0;
};

// The interface names the index reads of the interface world.
struct InterfaceNames {
  std::set<std::string, std::less<>> names;
  std::set<std::string, std::less<>> declared_twice;
};

// The interface world's names (none without a world).
InterfaceNames interface_names_of(const DesignIndex& index);

CandidateScan candidate_sites(const DesignIndex& index, const InterfaceNames& interfaces);
bool has_generate(const Target& target);
bool exact_packed_dim(const Target& target, NodeId node);
bool exact_resolved_net_data_type(const Target& target, NodeId data_type);
bool exact_module_wire_actual(const Target& target, NodeId expr);
bool exact_ansi_port_attribute(const Target& target, NodeId node);
std::pair<bool, std::optional<NodeId>> exact_ansi_port_declarator(const Target& target, const sem::ScopeTree& scopes,
                                                                  NodeId scope_node, NodeId node);
bool exact_ansi_output_port_direction(const Target& target, NodeId port_direction);
bool exact_ansi_output_wire_port_actual(const Target& target, NodeId expr);

// Instance declarations that belong to this declaration itself, outside classes.
std::vector<NodeId> declaration_scan(const cst::Cst& tree, NodeId decl);

// ---- generic interface ports ----

// The one port of a module whose width is $bits of a member of its single
// generic interface port.
struct DependentGenericContract {
  std::string interface_port;
  std::string member;
  std::string port;
  std::optional<std::string> interface;
  std::optional<std::string> modport;
  bool exact = false;
  Dir dir = Dir::Input;
};

// What the walk knows of the instantiating module in its context.
struct BindingContext {
  sem::SemView view;
  std::size_t unit = 0;
  std::span<const sem::InterfacePortBinding> own_bindings;
  const sem::IfaceWorld* world = nullptr;
  const sem::InstanceMetas* facts = nullptr;   // the context's interface instances, when known
};

std::optional<DependentGenericContract> dependent_generic_contract(const Target& target, const sem::IfaceWorld& world);
std::vector<sem::InterfacePortSpec> plain_interface_port_specs(const Target& target, const sem::IfaceWorld& world);
// The member M of a packed dimension [$bits(port.M)-1:0] (or [0:$bits(port.M)-1]).
std::optional<std::string> bits_minus_one_member(const sem::SemView& view, NodeId packed_dim, std::string_view port);
bool exact_literal(const sem::SemView& view, NodeId node, char c);
// The interface-port bindings of one instance item, by port name.
std::vector<sem::InterfacePortBinding> bindings_for_item(const BindingContext& bc, NodeId item, const Target& child,
                                                         std::span<const Port> ports);
std::optional<std::vector<sem::InterfacePortBinding>> generic_positional_bindings(
    const BindingContext& bc, std::span<const NodeId> conns, std::span<const Port> ports,
    const std::map<std::string, sem::InterfacePortSpec, std::less<>>& specs);
std::optional<sem::InterfacePortBinding> actual_binding(const BindingContext& bc, NodeId expr,
                                                        const sem::InterfacePortSpec& spec);
bool dependent_binding_proven(const DependentGenericContract& contract,
                              std::span<const sem::InterfacePortBinding> bindings, const sem::IfaceWorld& world,
                              bool exact_connection);

// ---- the index ----

struct WidthsKnown {
  std::vector<WidthFinding> findings;
};
struct WidthsUnknown {
  std::vector<Suppression> reasons;   // sorted, distinct, never empty
};
using ContextualWidthVerdict = std::variant<WidthsKnown, WidthsUnknown>;

using ReasonMap = std::unordered_map<source::PSpan, std::vector<Suppression>, SpanHash>;

class ContextIndex {
 public:
  std::unordered_map<source::PSpan, ContextualWidthVerdict, SpanHash> verdicts;
  std::unordered_set<source::PSpan, SpanHash> context_live_spans;

  static ContextIndex build(const DesignIndex& index, timing::StageTimings& timings);
  static ContextIndex blocked(const CandidateMap& candidates);
  static ContextIndex blocked_with(const CandidateMap& candidates, const ReasonMap& reasons);
  // True when the span lies inside a context-live instance site.
  bool contains_context_live_span(const source::PSpan& span) const;
  const ContextualWidthVerdict* verdict(const source::PSpan& span) const;
};

// Every declaration reachable from these module names through instances,
// liveness ignored.
std::set<std::pair<std::size_t, NodeId>> dead_target_closure(const DesignIndex& index,
                                                              std::set<std::string, std::less<>> names);

}  // namespace quor_rtl_compiler::design::context
