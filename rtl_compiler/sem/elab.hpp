#pragma once
// Generate elaboration of one module under one semantic model: which generate
// branches are taken, how often each generate loop runs under which genvar
// values, and which generate blocks exist under which hierarchical names.
// The result is exact or says that it is not: once one construct cannot be
// decided, only the gaps and a conservative list of excluded regions remain.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/sem/build.hpp"

namespace quor_rtl_compiler::sem {

// Genvar values in force, innermost loop last.
using GenBindings = std::vector<std::pair<std::string, i128>>;

struct GenArm {
  enum class Kind : std::uint8_t { Then = 0, Else = 1, Item = 2, Default = 3, Unselected = 4 };
  Kind kind = Kind::Unselected;
  std::uint32_t index = 0;   // Item only: position among the case items, defaults not counted

  static GenArm then_arm() { return {Kind::Then, 0}; }
  static GenArm else_arm() { return {Kind::Else, 0}; }
  static GenArm item(std::uint32_t i) { return {Kind::Item, i}; }
  static GenArm default_arm() { return {Kind::Default, 0}; }
  static GenArm unselected() { return {Kind::Unselected, 0}; }
  std::uint8_t code() const { return static_cast<std::uint8_t>(kind); }
  friend bool operator==(const GenArm&, const GenArm&) = default;
};

struct GenSelection {
  GenBindings env;
  std::optional<NodeId> taken;
  GenArm arm;
  NodeId site = 0;
};

struct GenInstance {
  std::string path;   // never empty
  GenBindings env;
  NodeId block = 0;
};

struct Elaboration {
  std::vector<coverage::Suppression> gaps;   // no duplicates, in the order first met
  std::vector<NodeId> excluded_roots;        // ascending
  std::vector<GenInstance> instances;
  std::vector<GenSelection> selections;
  std::set<NodeId> excluded;
  std::set<std::string, std::less<>> generate_names;
  std::map<NodeId, std::uint64_t> trips;
  std::map<NodeId, std::map<GenBindings, std::uint64_t>> trips_by_env;
  bool complete = true;
  bool has_generate = false;

  // Records a gap once and marks the elaboration incomplete.
  void fail(coverage::Suppression gap);
  // The excluded roots when complete; when incomplete, every outermost
  // generate construct below the module (siblings in reverse source order).
  std::vector<NodeId> excluded_roots_in(const cst::Cst& tree, NodeId module) const;
};

namespace elab {

// Trips of one generate loop, and of all loops of one module together.
inline constexpr std::uint32_t kMaxLoopTrips = 8192;
inline constexpr std::uint32_t kMaxModuleTrips = 65536;

inline constexpr const char* kShapeNotModelled = "generate-shape-not-modelled";
inline constexpr const char* kNotUnrolled = "generate-not-unrolled";
inline constexpr const char* kUnrollLimit = "generate-unroll-limit";

bool is_generate_kind(cst::NodeKind k);

Elaboration elaborate(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
                      const SemModel& model, NodeId module);

}  // namespace elab

}  // namespace quor_rtl_compiler::sem
