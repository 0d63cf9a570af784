#include "rtl_compiler/rules/model/loops.hpp"

#include "rtl_compiler/sem/loops.hpp"

namespace quor_rtl_compiler::rules::model {

namespace {

sem::SemView bound(sem::SemView v, std::span<const Binding> env) {
  v.overrides = env;
  return v;
}

}  // namespace

std::expected<std::uint64_t, std::string> SemLoopEval::for_trips(cst::NodeId for_stmt, std::span<const Binding> env) const {
  auto r = sem::loops::for_trips(bound(view_, env), for_stmt);
  if (!r) return std::unexpected(std::string(r.error()));
  return r->trips;
}

std::optional<LoopValues> SemLoopEval::for_values(cst::NodeId for_stmt, std::span<const Binding> env) const {
  auto r = sem::loops::for_values(bound(view_, env), for_stmt);
  if (!r) return std::nullopt;
  return LoopValues{std::move(r->name), std::move(r->values)};
}

bool SemLoopEval::body_assigns_control_var(cst::NodeId for_stmt) const {
  return sem::loops::body_assigns_control_var(view_, for_stmt);
}

}  // namespace quor_rtl_compiler::rules::model
