#pragma once
// The name table of a whole design: every module and interface declaration
// of every unit, the port contract of each declaration, and the resolution
// of one instance to that contract under its folded parameter overrides.
// A name declared twice is answered as such; nothing here picks one copy.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/source.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::design {

using coverage::Suppression;
using cst::NodeId;
using sem::i128;

// One analysed unit: its tokens, syntax tree and final semantic model.
struct UnitFront {
  lex::TokenStream tokens;
  cst::Cst cst;
  source::UnitId unit = 0;
  sem::SemModel sem;
};

// One module or interface declaration: the unit index and the declaration node.
struct Site {
  std::size_t unit = 0;
  NodeId node = 0;
  friend bool operator==(const Site&, const Site&) = default;
};

enum class Dir : std::uint8_t { Input, Output, Inout, Interface };

struct Port {
  std::string name;
  std::optional<std::uint32_t> width;   // absent when unknown
  bool sizeless = false;
  Dir dir = Dir::Input;
  friend bool operator==(const Port&, const Port&) = default;
};

// A port contract, or why none can be given.
using PortsOr = std::variant<std::vector<Port>, Suppression>;

struct PortMemo;

// One resolved declaration, borrowed from the index and its units.
class Target {
 public:
  const source::SourceMap* src = nullptr;
  const UnitFront* unit = nullptr;
  std::size_t unit_index = 0;
  const sem::PackageWorld* packages = nullptr;
  const sem::IfaceWorld* interfaces = nullptr;
  NodeId decl = 0;
  // Which units hold a node the parser could not read, by unit index; set
  // when the target comes from an index, so no question rescans a unit.
  const std::vector<char>* unit_errors = nullptr;
  // The index's contracts already read; null for a target made by hand.
  PortMemo* port_memo = nullptr;

  const cst::Cst& tree() const { return unit->cst; }
  bool unit_has_error_node() const {
    if (unit_errors != nullptr && unit_index < unit_errors->size()) return (*unit_errors)[unit_index] != 0;
    return tree().has_error_node();
  }
  const lex::TokenStream& tokens() const { return unit->tokens; }
  const sem::SemModel& model() const { return unit->sem; }
  // A build of this declaration's unit specialised to the declaration.
  sem::BuildContext build_context(std::span<const sem::ParamOverride> overrides) const;

  // The header node, or why the header cannot be relied on.
  std::variant<NodeId, Suppression> header_is_trustworthy() const;
  // Parameter names an instance may override, header list first; duplicates kept.
  std::vector<std::string> overridable_params() const;
  // The contract under these overrides (a specialised model when non-empty).
  PortsOr ports(std::span<const sem::ParamOverride> overrides) const;
  // The contract read against a model the caller already holds.
  PortsOr ports_with_sem(const sem::SemModel& model) const;
};

// Every reason word the design index and instance resolution produce.
namespace reason {
inline constexpr std::string_view kHeaderNotUnderstood = "instantiated-module-header-not-understood";
inline constexpr std::string_view kPortListShape = "port-list-shape-not-modelled";
inline constexpr std::string_view kDepthLimit = "elaboration-depth-limit";
inline constexpr std::string_view kNotGiven = "instantiated-module-not-given";
inline constexpr std::string_view kDeclaredTwice = "instantiated-module-declared-twice";
inline constexpr std::string_view kOverrideNotFolded = "parameter-override-not-folded";
inline constexpr std::string_view kWildcard = "wildcard-port-connection";
inline constexpr std::string_view kPortWidthUnknown = "port-width-unknown";
}  // namespace reason

struct Resolution {
  enum class Kind : std::uint8_t { Module, NotGiven, ModuleDeclaredTwice, Interface, InterfaceDeclaredTwice };
  Kind kind = Kind::NotGiven;
  std::optional<Target> target;   // for Module and Interface
};

class DesignIndex {
 public:
  std::vector<std::string> interfaces_declared_twice;
  const source::SourceMap* src = nullptr;
  std::span<const UnitFront> units;
  const sem::PackageWorld* packages = nullptr;
  const sem::IfaceWorld* iface_world = nullptr;
  std::map<std::string, std::vector<Site>, std::less<>> modules;
  std::map<std::string, std::vector<Site>, std::less<>> interfaces;
  // Shared so that targets keep pointing at them when the index moves.
  std::shared_ptr<const std::vector<char>> unit_errors;
  std::shared_ptr<PortMemo> port_memo;

  static DesignIndex build(const source::SourceMap& src, std::span<const UnitFront> units,
                           const sem::PackageWorld& packages, const sem::IfaceWorld& interfaces);
  Resolution resolve(std::string_view name) const;
  Target target_of(const Site& site) const;
};

// The name in the declaration's first header: its first ModuleName's first identifier.
std::optional<std::string> decl_name(const source::SourceMap& src, const lex::TokenStream& tokens,
                                     const cst::Cst& tree, NodeId decl);

// ---- header reading ----

std::vector<std::string> param_decl_names(const Target& target, NodeId param_decl);
std::optional<Dir> direction(const lex::TokenStream& tokens, const cst::Cst& tree, NodeId port_decl);
std::optional<std::string> declarator_name(const Target& target, NodeId declarator);
// The width a port contract gives a declared type: plain integral only.
std::optional<std::uint32_t> port_width(const sem::Type& ty);
bool port_sizeless(const sem::Type& ty);

// ---- instance resolution ----

inline constexpr std::uint32_t kMaxResolutionDepth = 8;

struct ResolvedInstance {
  std::vector<Port> ports;
  bool widths_known = false;
};

using ResolvedOr = std::variant<ResolvedInstance, Suppression>;
using OverridesOr = std::variant<std::vector<sem::ParamOverride>, Suppression>;

// Field-by-field equality of folded overrides.
bool same_override(const sem::ParamOverride& a, const sem::ParamOverride& b);
bool same_overrides(std::span<const sem::ParamOverride> a, std::span<const sem::ParamOverride> b);

struct TargetContractKey {
  struct Item {
    std::string name;
    std::optional<i128> scalar;
    std::vector<std::pair<std::string, i128>> members;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::size_t unit = 0;
  NodeId decl = 0;
  std::vector<Item> items;
  friend bool operator==(const TargetContractKey&, const TargetContractKey&) = default;
};

struct TargetContractKeyHash {
  std::size_t operator()(const TargetContractKey& k) const;
};

struct TargetContractCacheEntry {
  std::vector<sem::ParamOverride> overrides;
  std::vector<Port> ports;
  bool widths_known = false;
};

using ContractCache =
    std::unordered_map<TargetContractKey, std::vector<TargetContractCacheEntry>, TargetContractKeyHash>;

// Every port contract read through one index, failures included: the width
// index and the rules each resolve every instance, and a contract under
// overrides costs a specialised build of the target. Each reader keeps its
// own cache and counts; this only saves the second build.
struct PortMemo {
  struct Entry {
    std::vector<sem::ParamOverride> overrides;
    PortsOr ports;
  };
  std::unordered_map<TargetContractKey, std::vector<Entry>, TargetContractKeyHash> entries;
};

struct ResolutionStats {
  std::uint64_t variant_resolution_calls = 0;
  std::uint64_t contract_requests = 0;
  std::uint64_t contract_cache_hits = 0;
  std::uint64_t contract_cache_misses = 0;
  std::uint64_t contract_builds = 0;
  timing::Duration contract_build_time;
};

// `context` is a view of the module that holds the instance, its overrides
// being the genvar bindings of the generate environment.
ResolvedOr resolve_instance(const DesignIndex& index, const sem::SemView& context, NodeId instance_decl,
                            std::string_view type_name, std::uint32_t depth);
ResolvedOr resolve_instance_cached(const DesignIndex& index, const sem::SemView& context, NodeId instance_decl,
                                   std::string_view type_name, std::uint32_t depth, ContractCache& cache,
                                   ResolutionStats& stats);
OverridesOr overrides_of(const sem::SemView& context, NodeId instance_decl, const Target& target);
// As overrides_of, but an override whose value does not fold (a string too
// long for an exact value, an unpacked array, a value the evaluator does not
// model) becomes an opaque override, one without a value, instead of a gap:
// the target is then elaborated with that parameter unknown. The names of
// those formals are listed in `unfolded`. Shape faults of the list (mixed,
// unknown or repeated names) are still gaps.
OverridesOr overrides_of_lenient(const sem::SemView& context, NodeId instance_decl, const Target& target,
                                 std::vector<std::string>& unfolded);
// Whether an override carries no value at all (overrides_of_lenient).
bool is_opaque_override(const sem::ParamOverride& o);
bool is_instance_array(const cst::Cst& tree, NodeId instance_item);
std::optional<Suppression> conn_list_shape(const source::SourceMap& src, const lex::TokenStream& tokens,
                                           const cst::Cst& tree, NodeId conn_list);
std::optional<std::string> duplicate_named_connection(const source::SourceMap& src, const lex::TokenStream& tokens,
                                                      const cst::Cst& tree, NodeId conn_list);
Suppression unknown_width_reason();

}  // namespace quor_rtl_compiler::design
