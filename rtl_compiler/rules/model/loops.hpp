#pragma once
// Evaluation of procedural "for" loops under constant bindings, as the lint
// model needs it: trip counts for the process model and the values of the
// loop variable for iteration environments. The semantic layer supplies the
// evaluator; without one every loop is unknown, which keeps dependent rules
// blind instead of guessing.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/ty.hpp"

namespace quor_rtl_compiler::rules::model {

using Binding = std::pair<std::string, sem::i128>;

struct LoopValues {
  std::string var;
  std::vector<sem::i128> values;
};

class LoopEval {
 public:
  virtual ~LoopEval() = default;
  // The loop's number of trips, or why it is not known.
  virtual std::expected<std::uint64_t, std::string> for_trips(cst::NodeId for_stmt,
                                                              std::span<const Binding> env) const = 0;
  // The loop variable and the values it takes, when the header evaluates.
  virtual std::optional<LoopValues> for_values(cst::NodeId for_stmt, std::span<const Binding> env) const = 0;
  // The loop body assigns the loop's own variable.
  virtual bool body_assigns_control_var(cst::NodeId for_stmt) const = 0;
};

// The evaluator of a run that has none: no loop is known.
class NoLoopEval final : public LoopEval {
 public:
  static constexpr std::string_view kMessage = "for-loop is not evaluated";
  std::expected<std::uint64_t, std::string> for_trips(cst::NodeId, std::span<const Binding>) const override {
    return std::unexpected(std::string(kMessage));
  }
  std::optional<LoopValues> for_values(cst::NodeId, std::span<const Binding>) const override { return std::nullopt; }
  bool body_assigns_control_var(cst::NodeId) const override { return true; }
};

// Loops evaluated by the semantic layer's constant evaluator, with the
// bindings of an environment standing for their names.
class SemLoopEval final : public LoopEval {
 public:
  explicit SemLoopEval(const sem::SemView& view) : view_(view) {}
  std::expected<std::uint64_t, std::string> for_trips(cst::NodeId for_stmt, std::span<const Binding> env) const override;
  std::optional<LoopValues> for_values(cst::NodeId for_stmt, std::span<const Binding> env) const override;
  bool body_assigns_control_var(cst::NodeId for_stmt) const override;

 private:
  sem::SemView view_;
};

}  // namespace quor_rtl_compiler::rules::model
