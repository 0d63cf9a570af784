#include "rtl_compiler/rules/model/sem_loop_eval.hpp"

#include "rtl_compiler/sem/loops.hpp"

namespace quor_rtl_compiler::rules::model {

std::expected<std::uint64_t, std::string> SemLoopEval::for_trips(cst::NodeId for_stmt,
                                                                 std::span<const Binding> env) const {
  sem::SemView v = view_;
  v.overrides = env;
  auto trips = sem::loops::for_trips(v, for_stmt);
  if (!trips) return std::unexpected(std::string(trips.error()));
  return trips->trips;
}

std::optional<LoopValues> SemLoopEval::for_values(cst::NodeId for_stmt, std::span<const Binding> env) const {
  sem::SemView v = view_;
  v.overrides = env;
  auto values = sem::loops::for_values(v, for_stmt);
  if (!values) return std::nullopt;
  return LoopValues{std::move(values->name), std::move(values->values)};
}

bool SemLoopEval::body_assigns_control_var(cst::NodeId for_stmt) const {
  return sem::loops::body_assigns_control_var(view_, for_stmt);
}

}  // namespace quor_rtl_compiler::rules::model
