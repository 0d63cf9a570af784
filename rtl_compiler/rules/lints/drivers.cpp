#include "rtl_compiler/rules/lints/drivers.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rtl_compiler/rules/lints/dataflow.hpp"

namespace quor_rtl_compiler::rules::lints::drivers {

namespace {

using PK = model::ProcKind;
using coverage::Suppression;

constexpr std::string_view kLabel = "first driver";
constexpr std::string_view kNote = "a variable has exactly one driver; pick one driver model";

struct Driver {
  std::string_view what;
  source::PSpan span;
};

bool drives(PK k) { return k != PK::Initial && k != PK::Final; }

}  // namespace

void MultiDriver::judge(engine::Site<const view::ModuleView*> site, engine::Reporter& reporter) const {
  const view::ModuleView& mv = *site.subject();
  const model::ModuleModel& m = mv.model();
  if (!m.fully_understood()) {
    std::move(site).blind(mv.not_understood());
    return;
  }
  model::NameSet skip = mv.excluded_names();
  bool unresolved = false;
  for (const model::ContAssign& ca : m.cont_assigns) unresolved = unresolved || ca.target.is_unresolved() || !ca.understood;
  for (const model::ProcBlock& p : m.procs) {
    if (!drives(p.kind)) continue;
    for (const model::Assignment& a : p.assignments) unresolved = unresolved || a.target.is_unresolved();
  }
  if (unresolved) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  std::map<std::string, std::vector<Driver>> table;
  for (const model::ContAssign& ca : m.cont_assigns) {
    if (ca.target.is_part()) {
      skip.insert(ca.target.name);
    } else {
      table[ca.target.name].push_back({dataflow::kContAssignText, ca.span});
    }
  }
  for (const model::ProcBlock& p : m.procs) {
    if (!drives(p.kind)) continue;
    // One process is one driver of a name however often it assigns it.
    std::set<std::string> driven;
    for (const model::Assignment& a : p.assignments) {
      if (a.target.is_part()) {
        skip.insert(a.target.name);
      } else if (driven.insert(a.target.name).second) {
        table[a.target.name].push_back({dataflow::proc_kind_text(p.kind), p.header});
      }
    }
  }
  const engine::Judged j = std::move(site).judged();
  for (const auto& [name, ds] : table) {
    if (ds.size() < 2 || skip.contains(name)) continue;
    const model::SignalDecl* sig = m.signal(name);
    // Resolved nets may have several drivers by design.
    if (sig == nullptr || sig->is_net || sig->kind == model::SignalKind::Net) continue;
    const source::FileSpan first = mv.ctx().src().lower(ds[0].span);
    reporter.emit(j.rule(), false, diag::Confidence::Certain, ds[1].span,
                  {name, std::string(ds[0].what), std::string(ds[1].what)},
                  [&](diag::Diagnostic& d) { d = std::move(d).with_label(first, kLabel).with_note(kNote); });
  }
}

}  // namespace quor_rtl_compiler::rules::lints::drivers
