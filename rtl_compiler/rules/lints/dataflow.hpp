#pragma once
// Dataflow rules over the lint model of one module: a continuous assign that
// reads its own target, two drivers that provably write a common bit of one
// signal, a signal that is read but written nowhere, and a cycle of
// level-sensitive dependencies. All of them stay silent wherever the model
// holds something they cannot see.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/traits.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::lints::dataflow {

using cst::NodeId;
using source::PSpan;

// One selection step below a signal name. Range offsets count from the
// smaller declared bound of the dimension they select.
struct Step {
  struct Member {
    std::string name;
    friend bool operator==(const Member&, const Member&) = default;
  };
  struct Range {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  std::variant<Member, Range> v;

  static Step member(std::string name) { return Step{Member{std::move(name)}}; }
  static Step range(std::uint32_t low, std::uint32_t high) { return Step{Range{low, high}}; }
  friend bool operator==(const Step&, const Step&) = default;
  // Members before ranges; members by name bytes; ranges by low, then high.
  friend std::strong_ordering operator<=>(const Step& a, const Step& b);
};

// Steps from the signal name outward; empty is the whole signal.
struct Path {
  std::vector<Step> steps;
  friend bool operator==(const Path&, const Path&) = default;
  friend std::strong_ordering operator<=>(const Path& a, const Path& b);
  // '[7:4]', '.valid', or "the whole signal".
  std::string describe() const;
};

// The paths one driver writes, sorted, without repeats.
struct Footprint {
  std::vector<Path> paths;

  struct Unknown {};
  struct NoOverlap {};
  using Overlap = std::variant<Unknown, NoOverlap, Path>;
  static Overlap overlaps(const Footprint& a, const Footprint& b);
};

struct BitDriver {
  Footprint footprint;
  std::string_view what;
  PSpan span;
  bool partial = false;
};

// Signal name to its drivers in the order found, or unknown (absent).
using BitDriverTable = std::map<std::string, std::optional<std::vector<BitDriver>>, std::less<>>;

// The text naming a process as a driver ("an always_ff block").
std::string_view proc_kind_text(model::ProcKind kind);
inline constexpr std::string_view kContAssignText = "a continuous assign";

std::optional<Path> path_of(const ctx::Ctx& ctx, NodeId expr, const ctx::Env& env);
std::optional<Footprint> footprint_of(const ctx::Ctx& ctx, NodeId target, model::LValue::Kind kind);
BitDriverTable bit_drivers(const ctx::Ctx& ctx, const model::ModuleModel& model);
// The view's table, computed on first use.
const BitDriverTable& bit_drivers(const view::ModuleView& mv);

// A dependency cycle, its names in data-flow order, when one exists.
using EdgeMap = std::map<std::string, std::set<std::string>, std::less<>>;
std::optional<std::vector<std::string>> find_cycle(const EdgeMap& edges, const std::set<std::string>& nodes);

class SelfLoop final : public engine::ContAssignRule {
 public:
  engine::RuleId id() const override { return 6002; }
  void judge(engine::Site<engine::ContAssignSubject> site, engine::Reporter& reporter) const override;
};

class BitOverlap final : public engine::ModuleSignalRule {
 public:
  engine::RuleId id() const override { return 6003; }
  std::vector<std::string> subjects(const view::ModuleView& module) const override;
  void judge(engine::Site<engine::SignalSubject> site, engine::Reporter& reporter) const override;
};

class Undriven final : public engine::ModuleRule {
 public:
  engine::RuleId id() const override { return 6004; }
  void judge(engine::Site<const view::ModuleView*> site, engine::Reporter& reporter) const override;
};

class CombLoop final : public engine::ModuleRule {
 public:
  engine::RuleId id() const override { return 6005; }
  void judge(engine::Site<const view::ModuleView*> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::dataflow
