#include "rtl_engine/synth/divisor_preflight.hpp"

#include <limits>
#include <utility>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"

namespace quor_rtl_engine::synth {

namespace {

using Names = std::set<std::string, std::less<>>;

struct Best {
  std::optional<SynthError> error;
  std::pair<std::uint64_t, std::uint64_t> at{};
  void offer(const SourceLocation& location, std::uint64_t stream, std::uint64_t token) {
    std::pair<std::uint64_t, std::uint64_t> key{stream, token};
    if (error && !(key < at)) return;
    error = SynthError::unsupported(location, std::string(kDivisorLiteralMessage));
    at = key;
  }
};

struct Walk {
  Names constants;
  Names genvars;
  Best best;
  std::uint64_t work = 0;

  SynthStatus expression(const Expr& root, bool reject_all) {
    std::vector<const Expr*> stack{&root};
    while (!stack.empty()) {
      const Expr* e = stack.back();
      stack.pop_back();
      if (work == std::numeric_limits<std::uint64_t>::max()) {
        return std::unexpected(SynthError::netlist_validation("bare constant divisor preflight work overflow"));
      }
      if (work++ > kMaxDivisorPreflightWork - 1) {
        return std::unexpected(SynthError::netlist_validation(
            "bare constant divisor preflight exceeds native token-work limit " + std::to_string(kMaxDivisorPreflightWork)));
      }
      if (const auto* b = e->as<expr::BareConstantDivisor>()) {
        bool admitted = !reject_all && (constants.contains(b->name) || genvars.contains(b->name));
        if (!admitted) best.offer(b->location, b->stream, b->token);
        continue;
      }
      if (const auto* r = e->as<expr::RejectedDivisor>()) best.offer(r->location, r->stream, r->token);
      for_each_operand(*e, [&](const Expr& c) { stack.push_back(&c); });
    }
    return {};
  }

  SynthStatus assignments(const std::vector<Assignment>& list) {
    for (const auto& a : list) {
      if (a.has_deferred_divisor) SYNTH_CHECK(expression(a.value, std::holds_alternative<DriveRegister>(a.drive)));
    }
    return {};
  }
  SynthStatus instance(const ModuleInstance& inst) {
    for (const auto& c : inst.connections) {
      if (c.has_deferred_divisor) SYNTH_CHECK(expression(c.connection, true));
    }
    return {};
  }

  SynthStatus block(const GenerateBlock& b) {
    Names removed;
    Names added;
    for (const auto& item : b.items) {
      if (const auto* d = std::get_if<GenItemDeclarations>(&item)) {
        for (const auto& s : d->signals) {
          if (constants.erase(s.name)) removed.insert(s.name);
        }
      }
    }
    for (const auto& item : b.items) {
      if (const auto* l = std::get_if<GenItemLocalparam>(&item)) {
        if (constants.insert(l->decl.name).second) added.insert(l->decl.name);
      }
    }
    for (const auto& item : b.items) {
      if (const auto* a = std::get_if<GenItemAssignments>(&item)) SYNTH_CHECK(assignments(a->assignments));
      if (const auto* i = std::get_if<GenItemInstance>(&item)) SYNTH_CHECK(instance(i->instance));
      if (const auto* g = std::get_if<GenItemGenerate>(&item)) SYNTH_CHECK(construct(*g->construct));
    }
    for (const auto& n : added) constants.erase(n);
    for (const auto& n : removed) constants.insert(n);
    return {};
  }

  SynthStatus construct(const GenerateConstruct& c) {
    if (const auto* i = std::get_if<GenerateIf>(&c.kind)) {
      SYNTH_CHECK(block(i->then_block));
      if (i->else_block) SYNTH_CHECK(block(*i->else_block));
    } else if (const auto* k = std::get_if<GenerateCase>(&c.kind)) {
      for (const auto& arm : k->arms) SYNTH_CHECK(block(arm.block));
    } else if (const auto* f = std::get_if<GenerateFor>(&c.kind)) {
      bool fresh = genvars.insert(f->genvar).second;
      SYNTH_CHECK(block(f->body));
      if (fresh) genvars.erase(f->genvar);
    }
    return {};
  }
};

}  // namespace

SynthStatus preflight_module_bare_constant_divisor_markers(const std::vector<ModuleAst>& modules) {
  Best overall;
  for (const auto& m : modules) {
    Walk walk;
    for (const auto& p : m.parameters) walk.constants.insert(p.name);
    for (const auto& l : m.localparams) walk.constants.insert(l.name);
    SYNTH_CHECK(walk.assignments(m.assignments));
    for (const auto& inst : m.instances) SYNTH_CHECK(walk.instance(inst));
    for (const auto& g : m.generates) SYNTH_CHECK(walk.construct(g));
    if (walk.best.error && (!overall.error || walk.best.at < overall.at)) overall = std::move(walk.best);
  }
  if (overall.error) return std::unexpected(std::move(*overall.error));
  return {};
}

}  // namespace quor_rtl_engine::synth
