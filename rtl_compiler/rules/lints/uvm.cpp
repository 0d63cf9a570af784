#include "rtl_compiler/rules/lints/uvm.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quor_rtl_compiler::rules::lints::uvm {

namespace {

using cst::NodeId;
using diag::Confidence;
using K = cst::NodeKind;
using view::ClassView;
using view::UvmKind;

constexpr std::string_view kHierarchyUnknown = "class-hierarchy-unknown";
constexpr std::string_view kBodyIncomplete = "class-method-body-incomplete";
constexpr std::string_view kContextUnknown = "class-phase-call-context-unknown";
constexpr std::string_view kNotLinear = "class-control-flow-not-linear";
constexpr std::string_view kNotComponentOrObject = "not a uvm_component/object class";
constexpr std::string_view kNotComponent = "not a uvm_component descendant";
constexpr std::string_view kNoConstructor = "no explicit constructor";
constexpr std::string_view kNotDriver = "not a uvm_driver descendant";
constexpr std::string_view kNoRunPhase = "no run_phase body";
constexpr std::string_view kNoItemCalls = "run_phase does not use get_next_item/item_done";
constexpr std::string_view kNoAnalysisPort = "no uvm_analysis_port property";
constexpr std::string_view kPortNeverWritten = "analysis port is never written";
constexpr std::string_view kAssignedValueUnknown = "analysis-port-assignment-value-unknown";

struct RegistrationMacro {
  std::string_view name;
  UvmKind family;
};

constexpr std::array<RegistrationMacro, 8> kRegistrationMacros{{
    {"uvm_object_utils", UvmKind::Object},
    {"uvm_object_utils_begin", UvmKind::Object},
    {"uvm_object_param_utils", UvmKind::Object},
    {"uvm_object_param_utils_begin", UvmKind::Object},
    {"uvm_component_utils", UvmKind::Component},
    {"uvm_component_utils_begin", UvmKind::Component},
    {"uvm_component_param_utils", UvmKind::Component},
    {"uvm_component_param_utils_begin", UvmKind::Component},
}};

ClassView view_of(const Site<ClassSubject>& site) { return ClassView(*site.subject().ctx, site.subject().class_index); }

std::string_view method_name(const view::Call& call) {
  const auto i = view::last_identifier_like(call.callee);
  return i ? std::string_view(call.callee[*i]) : std::string_view{};
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool is_endpoint_class(std::string_view qualified) {
  if (!qualified.starts_with("uvm_pkg::")) return false;
  const std::size_t cut = qualified.rfind("::");
  const std::string_view last = qualified.substr(cut + 2);
  return ends_with(last, "_port") || ends_with(last, "_export") || ends_with(last, "_imp");
}

// Component or not, or the site is already disposed of as blind.
std::optional<Site<ClassSubject>> component_only(Site<ClassSubject> site, const ClassView& v) {
  const auto kind = view::uvm_kind(v);
  if (const auto* why = std::get_if<sem::UnknownReason>(&kind)) {
    hierarchy_blind(std::move(site), *why);
    return std::nullopt;
  }
  if (std::get<UvmKind>(kind) != UvmKind::Component) {
    std::move(site).not_applicable(kNotComponent);
    return std::nullopt;
  }
  return std::optional<Site<ClassSubject>>(std::move(site));
}

const sem::MethodBody* first_method(const std::vector<const sem::MethodBody*>& methods, std::string_view name) {
  const auto it = std::ranges::find_if(methods, [&](const sem::MethodBody* m) { return m->name == name; });
  return it == methods.end() ? nullptr : *it;
}

// The class of the type written before "::get", when it is one.
std::optional<std::string> config_class(const ClassView& v, const view::Call& call) {
  const std::vector<std::string>& texts = call.callee;
  std::size_t i = texts.size();
  while (i > 0 && texts[i - 1] != "get") --i;
  if (i == 0) return std::nullopt;
  const std::size_t at = i - 1;   // position of "get"
  if (at == 0 || texts[at - 1] != "::") return std::nullopt;
  std::string type_text;
  for (std::size_t k = 0; k + 1 < at; ++k) type_text += texts[k];
  const sem::TypeExpr type = sem::TypeExpr::parse(type_text);
  if (!type.is_class()) return std::nullopt;
  const auto resolved = v.world().specialize_in(type.cls, v.info().namespace_);
  if (!resolved.is_known()) return std::nullopt;
  return v.world().classes.at(resolved.get().class_).qualified_name;
}

bool has_branching_ancestor(const cst::Cst& tree, NodeId call, NodeId method) {
  for (std::optional<NodeId> p = tree.node(call).parent_id(); p && *p != method; p = tree.node(*p).parent_id()) {
    switch (tree.node(*p).kind) {
      case K::ForeachStmt: case K::ForkStmt: case K::IfStmt: case K::CaseStmt: case K::ForStmt: case K::WhileStmt:
      case K::RepeatStmt:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool has_name(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

void hierarchy_blind(Site<ClassSubject> site, const sem::UnknownReason& why) {
  std::move(site).blind(coverage::Suppression::with_detail(kHierarchyUnknown, why.debug_text()));
}

void FactoryUtilsKind::judge(Site<ClassSubject> site, Reporter& reporter) const {
  const ClassView v = view_of(site);
  const auto kind = view::uvm_kind(v);
  if (const auto* why = std::get_if<sem::UnknownReason>(&kind)) {
    hierarchy_blind(std::move(site), *why);
    return;
  }
  const UvmKind own = std::get<UvmKind>(kind);
  if (own == UvmKind::Neither) {
    std::move(site).not_applicable(kNotComponentOrObject);
    return;
  }
  const sem::ClassInfo& info = v.info();
  const ctx::UnitRef& u = v.unit(info.unit);
  const source::PSpan span = u.tree->node(info.node).span;
  const std::vector<source::PSpan> nested = view::nested_class_spans(*u.tree, info.node);

  struct Seen {
    const RegistrationMacro* macro;
    source::PSpan at;
  };
  std::vector<Seen> seen;
  const lex::TokenList& toks = u.tokens->tokens;
  auto it = std::lower_bound(toks.begin(), toks.end(), span.start,
                             [](const lex::Token& t, std::uint32_t s) { return t.span.start < s; });
  for (; it != toks.end() && it->span.start <= span.end; ++it) {
    const lex::Token& t = *it;
    if (lex::is_trivia(t.kind) || t.kind == lex::TokenKind::Eof) continue;
    if (t.span.unit != span.unit || t.span.end > span.end) continue;
    const bool in_nested = std::ranges::any_of(nested, [&](source::PSpan n) {
      return n.unit == t.span.unit && n.start <= t.span.start && t.span.end <= n.end;
    });
    if (in_nested) continue;
    const source::Lowered low = u.src->lower_traced(t.span);
    if (!low.trace) continue;
    for (const source::ExpansionFrame& f : *low.trace) {
      for (const RegistrationMacro& m : kRegistrationMacros) {
        if (f.macro_name != m.name) continue;
        if (std::ranges::none_of(seen, [&](const Seen& s) { return s.macro == &m; })) seen.push_back({&m, t.span});
      }
    }
  }
  const engine::Judged judged = std::move(site).judged();
  const auto hit = std::ranges::find_if(seen, [&](const Seen& s) { return s.macro->family != own; });
  if (hit == seen.end()) return;
  const bool component = hit->macro->family == UvmKind::Component;
  judged.report(reporter, Confidence::Certain, hit->at,
                {info.name, std::string(hit->macro->name), component ? "component" : "object",
                 own == UvmKind::Component ? "uvm_component_utils" : "uvm_object_utils"});
}

void ComponentSuperNew::judge(Site<ClassSubject> site, Reporter& reporter) const {
  const ClassView v = view_of(site);
  auto open = component_only(std::move(site), v);
  if (!open) return;
  const sem::MethodBody* ctor = first_method(view::class_methods(v), "new");
  if (ctor == nullptr) {
    std::move(*open).not_applicable(kNoConstructor);
    return;
  }
  if (!v.has_unit(ctor->unit)) {
    std::move(*open).blind(coverage::Suppression::plain(kBodyIncomplete));
    return;
  }
  const ctx::UnitRef& u = v.unit(ctor->unit);
  if (!view::body_complete(*u.src, *u.tree, ctor->node)) {
    std::move(*open).blind(coverage::Suppression::plain(kBodyIncomplete));
    return;
  }
  const std::vector<std::string> formals = view::method_formals(u, ctor->node);
  const auto calls_super_new = [&](const view::Call& c) {
    if (method_name(c) != "new" || c.callee.size() < 3) return false;
    const std::size_t n = c.callee.size();
    if (c.callee[n - 3] != "super" || c.callee[n - 2] != "." || c.callee[n - 1] != "new") return false;
    if (formals.size() < 2 || c.args.size() != 2) return false;
    return c.args[0] == std::vector<std::string>{formals[0]} && c.args[1] == std::vector<std::string>{formals[1]};
  };
  const std::vector<view::Call> calls = view::calls(u, ctor->node);
  const engine::Judged judged = std::move(*open).judged();
  if (std::ranges::any_of(calls, calls_super_new)) return;
  judged.report(reporter, Confidence::Certain, ctor->span, {v.info().name});
}

void TlmConnectPhase::judge(Site<ClassSubject> site, Reporter& reporter) const {
  const ClassView v = view_of(site);
  auto open = component_only(std::move(site), v);
  if (!open) return;
  std::vector<std::string> endpoints;
  for (const view::Property& p : view::properties(v)) {
    const auto cls = view::resolved_property_class(v, p);
    if (cls && is_endpoint_class(*cls)) endpoints.push_back(p.name);
  }
  bool unknown_context = false;
  for (const sem::MethodBody* m : view::class_methods(v)) {
    if (!v.has_unit(m->unit)) continue;
    const ctx::UnitRef& u = v.unit(m->unit);
    const view::MethodBindings bindings = view::method_bindings(u, m->node);
    for (const view::Call& c : view::calls(u, m->node)) {
      if (method_name(c) != "connect") continue;
      const auto receiver = view::class_property_receiver(*u.tree, c, bindings);
      if (!receiver || !has_name(endpoints, *receiver)) continue;
      if (m->name == "connect_phase") continue;
      if (!view::is_uvm_phase_method(m->name)) {
        unknown_context = true;
        continue;
      }
      std::move(*open).judged().report(reporter, Confidence::Certain, c.span, {*receiver, m->name});
      return;
    }
  }
  if (unknown_context) {
    std::move(*open).blind(coverage::Suppression::plain(kContextUnknown));
    return;
  }
  (void)std::move(*open).judged();
}

void ConfigGetPhase::judge(Site<ClassSubject> site, Reporter& reporter) const {
  const ClassView v = view_of(site);
  auto open = component_only(std::move(site), v);
  if (!open) return;
  if (v.world().bodies.empty()) {
    (void)std::move(*open).judged();
    return;
  }
  bool unknown_context = false;
  for (const sem::MethodBody* m : view::class_methods(v)) {
    if (!v.has_unit(m->unit)) continue;
    const ctx::UnitRef& u = v.unit(m->unit);
    for (const view::Call& c : view::calls(u, m->node)) {
      if (c.callee.empty()) continue;
      const auto cls = config_class(v, c);
      if (!cls || *cls != "uvm_pkg::uvm_config_db") continue;
      if (m->name == "build_phase") continue;
      if (view::is_uvm_phase_method(m->name)) {
        std::move(*open).judged().report(reporter, Confidence::Certain, c.span, {v.info().name, m->name});
        return;
      }
      unknown_context = true;
    }
  }
  if (unknown_context) {
    std::move(*open).blind(coverage::Suppression::plain(kContextUnknown));
    return;
  }
  (void)std::move(*open).judged();
}

void DriverItemProtocol::judge(Site<ClassSubject> site, Reporter& reporter) const {
  const ClassView v = view_of(site);
  const auto chain = view::chain_names(v);
  if (!chain.is_known()) {
    hierarchy_blind(std::move(site), chain.reason());
    return;
  }
  if (!has_name(chain.get(), "uvm_pkg::uvm_driver")) {
    std::move(site).not_applicable(kNotDriver);
    return;
  }
  const sem::MethodBody* run = first_method(view::class_methods(v), "run_phase");
  if (run == nullptr) {
    std::move(site).not_applicable(kNoRunPhase);
    return;
  }
  if (!v.has_unit(run->unit) || !view::body_complete(*v.unit(run->unit).src, *v.unit(run->unit).tree, run->node)) {
    std::move(site).blind(coverage::Suppression::plain(kBodyIncomplete));
    return;
  }
  const ctx::UnitRef& u = v.unit(run->unit);
  const view::MethodBindings bindings = view::method_bindings(u, run->node);
  std::vector<view::Call> items;
  for (view::Call& c : view::calls(u, run->node)) {
    const std::string_view name = method_name(c);
    if (name != "get_next_item" && name != "item_done") continue;
    if (view::class_property_receiver(*u.tree, c, bindings) != "seq_item_port") continue;
    items.push_back(std::move(c));
  }
  if (items.empty()) {
    std::move(site).not_applicable(kNoItemCalls);
    return;
  }
  const std::vector<NodeId> body = u.tree->descendants(run->node);
  const bool jumps = view::has_jump(u, body);
  if (jumps || std::ranges::any_of(items, [&](const view::Call& c) {
        return has_branching_ancestor(*u.tree, c.node, run->node);
      })) {
    std::move(site).blind(coverage::Suppression::plain(kNotLinear));
    return;
  }
  bool pending = false;
  const view::Call* last_get = nullptr;
  const view::Call* at = nullptr;
  std::string_view why;
  for (const view::Call& c : items) {
    if (method_name(c) == "get_next_item") {
      if (pending) {
        at = &c;
        why = "get_next_item before the prior item_done";
        break;
      }
      pending = true;
      last_get = &c;
    } else {
      if (!pending) {
        at = &c;
        why = "item_done without a pending get_next_item";
        break;
      }
      pending = false;
    }
  }
  if (at == nullptr && pending) {
    at = last_get;
    why = "get_next_item has no following item_done";
  }
  const engine::Judged judged = std::move(site).judged();
  if (at != nullptr) judged.report(reporter, Confidence::Certain, at->span, {v.info().name, std::string(why)});
}

void AnalysisPortConstruction::judge(Site<ClassSubject> site, Reporter& reporter) const {
  const ClassView v = view_of(site);
  const auto chain = view::chain_names(v);
  if (!chain.is_known()) {
    hierarchy_blind(std::move(site), chain.reason());
    return;
  }
  std::vector<view::Property> ports;
  for (view::Property& p : view::properties(v)) {
    if (view::resolved_property_class(v, p) == "uvm_pkg::uvm_analysis_port") ports.push_back(std::move(p));
  }
  if (ports.empty()) {
    std::move(site).not_applicable(kNoAnalysisPort);
    return;
  }
  bool complete = true;
  std::vector<std::string> written;
  std::vector<std::string> constructed;
  std::vector<std::string> assigned;
  for (const sem::MethodBody* m : view::class_methods(v)) {
    if (!v.has_unit(m->unit)) {
      complete = false;
      continue;
    }
    const ctx::UnitRef& u = v.unit(m->unit);
    const cst::Cst& tree = *u.tree;
    complete = complete && view::body_complete(*u.src, tree, m->node);
    const view::MethodBindings bindings = view::method_bindings(u, m->node);
    for (const view::Call& c : view::calls(u, m->node)) {
      if (method_name(c) != "write") continue;
      if (auto r = view::class_property_receiver(tree, c, bindings)) written.push_back(std::move(*r));
    }
    for (NodeId n : tree.descendants(m->node)) {
      const K k = tree.node(n).kind;
      if (k != K::BlockingAssign && k != K::NonBlockingAssign) continue;
      const std::vector<view::Tok> toks = view::span_tokens(u, tree.node(n).span);
      const auto op = std::ranges::find_if(toks, [](const view::Tok& t) { return t.text == "=" || t.text == "<="; });
      if (op == toks.end() || op == toks.begin()) continue;
      const auto lhs = static_cast<std::size_t>(op - toks.begin());
      std::string target;
      if (lhs == 3 && toks[0].text == "this" && toks[1].text == ".") {
        target = toks[2].text;
      } else if (lhs == 1) {
        if (bindings.shadows(tree, n, toks[0].text)) continue;
        target = toks[0].text;
      } else {
        continue;
      }
      const bool with_new = std::any_of(op + 1, toks.end(), [](const view::Tok& t) { return t.text == "new"; });
      (with_new ? constructed : assigned).push_back(std::move(target));
    }
  }
  for (const view::Property& p : ports) {
    if (p.initialised_with_new) constructed.push_back(p.name);
    if (p.initialised_otherwise) assigned.push_back(p.name);
  }
  std::vector<const view::Property*> written_ports;
  for (const view::Property& p : ports) {
    if (has_name(written, p.name)) written_ports.push_back(&p);
  }
  // Decided before completeness: a class that never writes its ports has
  // nothing to construct, whatever its bodies hold.
  if (written_ports.empty()) {
    std::move(site).not_applicable(kPortNeverWritten);
    return;
  }
  if (!complete) {
    std::move(site).blind(coverage::Suppression::plain(kBodyIncomplete));
    return;
  }
  std::vector<const view::Property*> unconstructed;
  for (const view::Property* p : written_ports) {
    if (!has_name(constructed, p->name)) unconstructed.push_back(p);
  }
  if (unconstructed.empty()) {
    (void)std::move(site).judged();
    return;
  }
  const bool all_assigned =
      std::ranges::all_of(unconstructed, [&](const view::Property* p) { return has_name(assigned, p->name); });
  if (!assigned.empty() && all_assigned) {
    std::move(site).blind(coverage::Suppression::plain(kAssignedValueUnknown));
    return;
  }
  const auto first = std::ranges::find_if(unconstructed, [&](const view::Property* p) { return !has_name(assigned, p->name); });
  const view::Property* port = first != unconstructed.end() ? *first : unconstructed.front();
  std::move(site).judged().report(reporter, Confidence::Certain, port->span, {port->name, v.info().name});
}

}  // namespace quor_rtl_compiler::rules::lints::uvm
