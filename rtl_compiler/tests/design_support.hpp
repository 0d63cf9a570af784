#pragma once
// A design of several units built from texts through the real front end and
// semantic build, with its design index, for the design and hierarchy tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/design/hierarchy.hpp"
#include "rtl_compiler/lib.hpp"

namespace design_support {

namespace rc = quor_rtl_compiler;
namespace design = quor_rtl_compiler::design;
namespace cst = quor_rtl_compiler::cst;
namespace sem = quor_rtl_compiler::sem;

struct Design {
  rc::source::SourceMap map;
  rc::diag::DiagSink sink;
  rc::timing::StageTimings timings;
  rc::Sems sems;
  design::DesignIndex index;

  const design::UnitFront& unit(std::size_t i) const { return sems.units.at(i); }

  // The n-th node (pre-order, 0-based) of that kind in unit u.
  cst::NodeId nth(std::size_t u, cst::NodeKind kind, std::size_t n = 0) const {
    const cst::Cst& t = unit(u).cst;
    for (cst::NodeId id : t.descendants(t.root)) {
      if (t.node(id).kind == kind && n-- == 0) return id;
    }
    ADD_FAILURE() << "no such node";
    return 0;
  }
  // The resolved target of a name that resolves to one declaration.
  design::Target target(std::string_view name) const {
    design::Resolution r = index.resolve(name);
    if (!r.target) {
      ADD_FAILURE() << "no target " << name;
      return design::Target{};
    }
    return *r.target;
  }
  // A view of unit u under its own model, with genvar bindings.
  sem::SemView view(std::size_t u) const { return unit(u).sem.view(map, unit(u).tokens, unit(u).cst); }

  design::hierarchy::HierarchyReport hierarchy(std::vector<std::string> tops = {}) {
    return tops.empty() ? design::hierarchy::build_timed(index, timings.hierarchy_detail)
                        : design::hierarchy::build_named_tops(index, std::move(tops), timings.hierarchy_detail);
  }
};

// One unit per text, in order, named u0.sv, u1.sv, ...
inline std::unique_ptr<Design> make_design(const std::vector<std::string>& texts) {
  auto d = std::make_unique<Design>();
  std::vector<rc::Parsed> parsed;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const rc::source::FileId f = d->map.add_file("u" + std::to_string(i) + ".sv", texts[i]);
    parsed.push_back(rc::parse_unit(d->map, f, {}, false, d->sink, d->timings));
  }
  d->sems = rc::build_sems(d->map, std::move(parsed), d->timings);
  d->index = design::DesignIndex::build(d->map, d->sems.units, d->sems.packages, d->sems.interfaces);
  return d;
}

// The gap as "reason" or "reason: detail".
inline std::string gap_text(const design::Suppression& s) {
  return s.detail ? s.reason + ": " + *s.detail : s.reason;
}

// A contract as "in a[8] out y[?] iface b" style words, or the gap text.
inline std::string contract_text(const design::PortsOr& r) {
  if (const auto* gap = std::get_if<design::Suppression>(&r)) return "gap " + gap_text(*gap);
  static constexpr const char* kDir[] = {"in", "out", "inout", "iface"};
  std::string out;
  for (const design::Port& p : std::get<std::vector<design::Port>>(r)) {
    if (!out.empty()) out += ' ';
    out += kDir[static_cast<int>(p.dir)];
    out += ' ' + p.name + '[' + (p.width ? std::to_string(*p.width) : std::string("?")) + ']';
    if (p.sizeless) out += '~';
  }
  return out;
}

}  // namespace design_support
