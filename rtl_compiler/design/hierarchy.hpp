#pragma once
// The elaborated instance tree of a design, from inferred or named tops. The
// build never fails: every limit, unresolved name and construct not modelled
// becomes a gap on the node it concerns, or on the report.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/err/error.hpp"
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/design/generate.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_json {
class Writer;
}

namespace quor_rtl_compiler::design::hierarchy {

// Every node of a report takes one unit; elaborated nodes reach this depth.
inline constexpr std::uint64_t kNodeBudget = 65536;
inline constexpr std::uint32_t kMaxDepth = 8;

inline constexpr std::string_view kSchema = "quor-sv-hierarchy.v1";

namespace reason {
inline constexpr std::string_view kNodeBudget = "hierarchy-node-budget";
inline constexpr std::string_view kPathCollision = "hierarchy-path-collision";
inline constexpr std::string_view kCycle = "hierarchy-cycle";
inline constexpr std::string_view kInstanceArray = "instance-array-not-modelled";
inline constexpr std::string_view kGenerateShape = "generate-shape-not-modelled";
inline constexpr std::string_view kNoGenvarEnvironment = "instance has no elaborated genvar environment";
inline constexpr std::string_view kSourceInvalid = "hierarchy-source-invalid";
}  // namespace reason

struct HierarchyParam {
  std::string name;
  std::optional<i128> scalar;
  std::vector<std::pair<std::string, i128>> struct_members;
};

struct HierarchyPort {
  std::string name;
  std::optional<std::uint32_t> width;
  bool sizeless = false;
};

struct HierarchyNode {
  std::string path;
  std::string module;
  std::optional<std::string> instance;
  std::vector<HierarchyParam> parameters;
  std::vector<HierarchyPort> ports;
  std::vector<HierarchyNode> children;
  std::vector<Suppression> gaps;   // sorted, without duplicates
};

struct HierarchyReport;

struct HierarchyEnvelope {
  std::string_view schema = kSchema;
  std::string_view tool_name;
  std::string_view tool_version;
  const HierarchyReport* hierarchy = nullptr;
};

struct HierarchyReport {
  bool computed = false;
  std::vector<Suppression> global_gaps;
  std::vector<HierarchyNode> roots;

  HierarchyEnvelope envelope() const;
};

struct HierarchyPortContract {
  std::vector<HierarchyPort> ports;
  std::vector<Suppression> gaps;
};

// One generate environment: the name prefix of the innermost generate block
// holding an instance, and the genvar values in force there.
struct Environment {
  std::string prefix;
  GenvarBindings bindings;
};

// ---- the walk ----

struct SpecializedSemCacheEntry {
  std::string module;
  std::vector<sem::ParamOverride> overrides;
  const cst::Cst* tree = nullptr;
  NodeId decl = 0;
  std::shared_ptr<const sem::SemModel> model;
  std::shared_ptr<const HierarchyPortContract> contract;
  std::shared_ptr<const GenerateElaboration> elaboration;
};

struct DeclarationCacheEntry {
  // Absent until computed; then the header node or the header's gap.
  std::optional<std::variant<NodeId, Suppression>> header;
  std::shared_ptr<const std::vector<NodeId>> instances;
};

struct WalkContext {
  std::uint64_t remaining = kNodeBudget;
  bool exhausted = false;
  std::set<std::string, std::less<>> active_keys;
  std::map<std::string, std::vector<SpecializedSemCacheEntry>, std::less<>> specializations;
  std::map<std::pair<const cst::Cst*, NodeId>, DeclarationCacheEntry> declarations;
  timing::HierarchyTimings* timings = nullptr;
};

enum class Reserve : std::uint8_t { Reserved, Collision, BudgetExhausted };

HierarchyReport build_timed(const DesignIndex& index, timing::HierarchyTimings& timings);
HierarchyReport build_named_tops(const DesignIndex& index, std::vector<std::string> tops,
                                 timing::HierarchyTimings& timings);
HierarchyNode elaborate_node(const DesignIndex& index, const Target& decl, std::string path,
                             std::optional<std::string> instance, std::vector<sem::ParamOverride> overrides,
                             std::uint32_t depth, WalkContext& ctx);
Reserve reserve_child(HierarchyNode& parent, std::set<std::string, std::less<>>& child_paths, WalkContext& ctx,
                      const std::string& path);
bool push_gap_child(HierarchyNode& parent, std::set<std::string, std::less<>>& child_paths, WalkContext& ctx,
                    const std::string& path, const std::string& module, const std::string& instance,
                    Suppression gap);
HierarchyNode root_gap_node(const std::string& name, Suppression gap);
std::pair<std::vector<HierarchyPort>, std::vector<Suppression>> hierarchy_ports(const Target& target,
                                                                               const sem::SemModel& model);
bool in_dead_subtree(const cst::Cst& tree, const GenerateElaboration& elaboration, NodeId node);
std::variant<std::vector<Environment>, std::vector<Suppression>> generate_environments(
    const Target& decl, const GenerateElaboration& elaboration, NodeId instance_decl);
std::string specialization_key(std::string_view module, std::span<const sem::ParamOverride> overrides);
// Sorts by reason, then detail (absent first), and drops repeats.
void sort_gaps(std::vector<Suppression>& gaps);

// ---- the two printed forms ----

// The envelope object, as the writer's layout gives it.
void write_json(quor_json::Writer& w, const HierarchyEnvelope& envelope);
void write_json(quor_json::Writer& w, const HierarchyReport& report);
void write_json(quor_json::Writer& w, const HierarchyNode& node);
void write_json(quor_json::Writer& w, const HierarchyParam& param);
void write_json(quor_json::Writer& w, const HierarchyPort& port);

// Where the text form goes: one call per piece; the first failure stops it.
struct TextOut {
  virtual std::expected<void, quor_base::OsError> write(std::string_view bytes) = 0;
  virtual ~TextOut() = default;
};

std::expected<void, quor_base::OsError> write_text(TextOut& out, const HierarchyReport& report);
std::expected<void, quor_base::OsError> write_node(TextOut& out, const HierarchyNode& node, std::uint32_t depth);

}  // namespace quor_rtl_compiler::design::hierarchy
