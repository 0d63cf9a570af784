#include "rtl_compiler/rules/view/class.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quor_rtl_compiler::rules::view {

namespace {

using K = cst::NodeKind;

constexpr std::array<std::string_view, 21> kPhaseMethods{
    "build_phase",        "connect_phase",        "end_of_elaboration_phase", "start_of_simulation_phase",
    "run_phase",          "extract_phase",        "check_phase",              "report_phase",
    "final_phase",        "pre_reset_phase",      "reset_phase",              "post_reset_phase",
    "pre_configure_phase", "configure_phase",     "post_configure_phase",     "pre_main_phase",
    "main_phase",         "post_main_phase",      "pre_shutdown_phase",       "shutdown_phase",
    "post_shutdown_phase",
};

std::optional<NodeId> parent_of(const cst::Cst& tree, NodeId n) { return tree.node(n).parent_id(); }

bool contains(PSpan outer, PSpan inner) {
  return outer.unit == inner.unit && outer.start <= inner.start && inner.end <= outer.end;
}

std::optional<std::string> first_ident(const std::vector<Tok>& toks) {
  for (const Tok& t : toks) {
    if (t.kind == static_cast<std::uint8_t>(lex::TokenKind::Ident)) return t.text;
  }
  return std::nullopt;
}

// Token texts split at the commas that no bracket encloses; no run for an
// empty list.
std::vector<std::vector<std::string>> split_arguments(std::span<const Tok> toks) {
  std::vector<std::vector<std::string>> out;
  if (toks.empty()) return out;
  out.emplace_back();
  std::size_t depth = 0;
  for (const Tok& t : toks) {
    if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
    if ((t.text == ")" || t.text == "]" || t.text == "}") && depth > 0) --depth;
    if (t.text == "," && depth == 0) {
      out.emplace_back();
      continue;
    }
    out.back().push_back(t.text);
  }
  return out;
}

std::optional<NodeId> header_of(const cst::Cst& tree, NodeId node) {
  for (std::optional<NodeId> p = node; p; p = parent_of(tree, *p)) {
    if (tree.node(*p).kind != K::SubroutineDecl) continue;
    if (const auto h = tree.first_child_of(*p, K::SubroutineHeader)) return h;
    break;
  }
  for (std::optional<NodeId> p = parent_of(tree, node); p; p = parent_of(tree, *p)) {
    if (tree.node(*p).kind == K::ClassMethodDefinition) return tree.first_child_of(*p, K::SubroutineHeader);
  }
  return std::nullopt;
}

// A declarator inside a variable or net declaration of the method, not a
// formal, a class property or a struct member.
bool declares_local(const cst::Cst& tree, NodeId declarator, NodeId method) {
  for (std::optional<NodeId> p = parent_of(tree, declarator); p; p = parent_of(tree, *p)) {
    if (*p == method) return false;
    const K k = tree.node(*p).kind;
    if (k == K::SubroutineFormal || k == K::ClassPropertyDecl || k == K::StructMember) return false;
    if (k == K::NetDecl || k == K::VarDecl) return true;
  }
  return false;
}

NodeId local_scope(const cst::Cst& tree, NodeId declaring, NodeId method) {
  for (std::optional<NodeId> p = parent_of(tree, declaring); p; p = parent_of(tree, *p)) {
    if (*p == method) return method;
    const K k = tree.node(*p).kind;
    if (k == K::ForeachStmt || k == K::ForkStmt || k == K::StmtBlock || k == K::ForStmt) return *p;
  }
  return method;
}

}  // namespace

void class_invariant_broken(std::string_view message) {
  const std::string line = "internal error: " + std::string(message) + "\n";
  std::fputs(line.c_str(), stderr);
  std::abort();
}

const sem::ClassWorld& ClassView::world() const {
  if (ctx_->class_world == nullptr) class_invariant_broken(kNoClassWorld);
  return *ctx_->class_world;
}

const sem::ClassInfo& ClassView::info() const { return world().classes.at(index_); }

bool ClassView::has_unit(std::uint32_t unit) const {
  return ctx_->units && unit < ctx_->units->size() && (*ctx_->units)[unit].tree != nullptr &&
         (*ctx_->units)[unit].tokens != nullptr && (*ctx_->units)[unit].src != nullptr;
}

const ctx::UnitRef& ClassView::unit(std::uint32_t unit) const {
  if (!has_unit(unit)) class_invariant_broken(kNoClassUnit);
  return (*ctx_->units)[unit];
}

bool is_identifier_like(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}

std::optional<std::size_t> last_identifier_like(std::span<const std::string> texts) {
  for (std::size_t i = texts.size(); i > 0; --i) {
    if (is_identifier_like(texts[i - 1])) return i - 1;
  }
  return std::nullopt;
}

sem::Resolution<std::vector<std::string>> chain_names(const ClassView& v) {
  using R = sem::Resolution<std::vector<std::string>>;
  const sem::ClassWorld& w = v.world();
  const auto chain = w.hierarchy_for_class(static_cast<sem::ClassId>(v.index()));
  if (!chain.is_known()) return R::unknown_of(chain.reason());
  std::vector<std::string> names;
  for (const sem::SpecializedClass& s : chain.get()) names.push_back(w.classes.at(s.class_).qualified_name);
  return R::known(std::move(names));
}

std::variant<UvmKind, sem::UnknownReason> uvm_kind(const ClassView& v) {
  const auto names = chain_names(v);
  if (!names.is_known()) return names.reason();
  const auto has = [&](std::string_view q) { return std::ranges::find(names.get(), q) != names.get().end(); };
  if (has("uvm_pkg::uvm_component")) return UvmKind::Component;
  if (has("uvm_pkg::uvm_object")) return UvmKind::Object;
  return UvmKind::Neither;
}

bool is_uvm_phase_method(std::string_view name) { return std::ranges::find(kPhaseMethods, name) != kPhaseMethods.end(); }

std::vector<Tok> span_tokens(const ctx::UnitRef& u, PSpan span) {
  std::vector<Tok> out;
  const lex::TokenList& toks = u.tokens->tokens;
  auto it = std::lower_bound(toks.begin(), toks.end(), span.start,
                             [](const lex::Token& t, std::uint32_t s) { return t.span.start < s; });
  for (; it != toks.end() && it->span.start <= span.end; ++it) {
    const lex::Token& t = *it;
    if (lex::is_trivia(t.kind) || t.kind == lex::TokenKind::Eof) continue;
    if (t.span.unit != span.unit || t.span.end > span.end) continue;
    const auto id = static_cast<lex::TokenId>(it - toks.begin());
    Tok tok;
    tok.text = std::string(u.tokens->text(*u.src, id));
    tok.kind = static_cast<std::uint8_t>(t.kind);
    tok.code = {t.code8, static_cast<std::uint8_t>(t.keyword & 0xFF), static_cast<std::uint8_t>(t.keyword >> 8)};
    tok.span = t.span;
    out.push_back(std::move(tok));
  }
  return out;
}

std::vector<Property> properties(const ClassView& v) {
  const sem::ClassInfo& info = v.info();
  const ctx::UnitRef& u = v.unit(info.unit);
  const cst::Cst& tree = *u.tree;
  std::vector<Property> out;
  for (NodeId decl : tree.descendants(info.node)) {
    if (tree.node(decl).kind != K::ClassPropertyDecl) continue;
    std::optional<NodeId> owner;
    for (std::optional<NodeId> p = parent_of(tree, decl); p; p = parent_of(tree, *p)) {
      if (tree.node(*p).kind == K::ClassDecl) {
        owner = p;
        break;
      }
    }
    if (owner != info.node) continue;
    std::optional<NodeId> type;
    for (NodeId d : tree.descendants(decl)) {
      if (tree.node(d).kind == K::DataType) {
        type = d;
        break;
      }
    }
    if (!type) continue;
    std::string_view type_text = u.src->pspan_text(tree.node(*type).span);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!type_text.empty() && blank(type_text.front())) type_text.remove_prefix(1);
    while (!type_text.empty() && blank(type_text.back())) type_text.remove_suffix(1);
    for (NodeId d : tree.descendants(decl)) {
      if (tree.node(d).kind != K::VarDeclarator) continue;
      const std::vector<Tok> toks = span_tokens(u, tree.node(d).span);
      auto name = first_ident(toks);
      if (!name) continue;
      Property p;
      p.name = std::move(*name);
      p.type_text = std::string(type_text);
      p.span = tree.node(decl).span;
      const auto eq = std::ranges::find_if(toks, [](const Tok& t) { return t.text == "="; });
      if (eq != toks.end()) {
        p.initialised_with_new = std::any_of(eq + 1, toks.end(), [](const Tok& t) { return t.text == "new"; });
        p.initialised_otherwise = !p.initialised_with_new;
      }
      out.push_back(std::move(p));
    }
  }
  return out;
}

std::optional<std::string> resolved_property_class(const ClassView& v, const Property& p) {
  const sem::TypeExpr type = sem::TypeExpr::parse(p.type_text);
  if (!type.is_class()) return std::nullopt;
  const sem::ClassWorld& w = v.world();
  const auto resolved = w.specialize_in(type.cls, v.info().namespace_);
  if (!resolved.is_known()) return std::nullopt;
  return w.classes.at(resolved.get().class_).qualified_name;
}

std::vector<std::string> method_formals(const ctx::UnitRef& u, NodeId node) {
  const cst::Cst& tree = *u.tree;
  std::vector<std::string> out;
  const auto header = header_of(tree, node);
  if (!header) return out;
  const auto list = tree.first_child_of(*header, K::SubroutineFormalList);
  if (!list) return out;
  for (const cst::Child& ch : tree.child_tokens(*list)) {
    if (!ch.is_node() || tree.node(ch.id).kind != K::SubroutineFormal) continue;
    std::optional<std::string> name;
    for (const Tok& t : span_tokens(u, tree.node(ch.id).span)) {
      if (t.text == "=") break;
      if (t.kind == static_cast<std::uint8_t>(lex::TokenKind::Ident)) name = t.text;
    }
    if (name) out.push_back(std::move(*name));
  }
  return out;
}

MethodBindings method_bindings(const ctx::UnitRef& u, NodeId method) {
  const cst::Cst& tree = *u.tree;
  MethodBindings b;
  for (std::string& f : method_formals(u, method)) b.formals.insert(std::move(f));
  const std::vector<NodeId> all = tree.descendants(method);
  for (NodeId n : all) {
    if (tree.node(n).kind != K::SubroutineFormal) continue;
    for (NodeId d : tree.descendants(n)) {
      if (tree.node(d).kind != K::VarDeclarator) continue;
      if (auto name = first_ident(span_tokens(u, tree.node(d).span))) b.formals.insert(std::move(*name));
    }
  }
  for (NodeId n : all) {
    const K k = tree.node(n).kind;
    const bool declares = k == K::ForeachIndex || k == K::ParamDeclItem ||
                          (k == K::VarDeclarator && declares_local(tree, n, method));
    if (!declares) continue;
    auto name = first_ident(span_tokens(u, tree.node(n).span));
    if (!name) continue;
    b.locals.push_back(LocalBinding{std::move(*name), tree.node(n).span, local_scope(tree, n, method)});
  }
  return b;
}

bool MethodBindings::shadows(const cst::Cst& tree, NodeId use, std::string_view name) const {
  if (formals.contains(name)) return true;
  const PSpan at = tree.node(use).span;
  return std::ranges::any_of(locals, [&](const LocalBinding& l) {
    return l.name == name && at.start >= l.span.end && contains(tree.node(l.scope).span, at);
  });
}

std::vector<Call> calls(const ctx::UnitRef& u, NodeId node) {
  const cst::Cst& tree = *u.tree;
  std::vector<Call> out;
  for (NodeId n : tree.descendants(node)) {
    if (tree.node(n).kind != K::CallExpr) continue;
    const auto args = tree.first_child_of(n, K::ArgList);
    if (!args) continue;
    const PSpan arg_span = tree.node(*args).span;
    Call c;
    c.node = n;
    c.span = tree.node(n).span;
    for (Tok& t : span_tokens(u, c.span)) {
      if (t.span.end <= arg_span.start) c.callee.push_back(std::move(t.text));
    }
    std::vector<Tok> inner = span_tokens(u, arg_span);
    std::span<const Tok> body(inner);
    if (!body.empty() && body.front().text == "(") body = body.subspan(1);
    if (!body.empty() && body.back().text == ")") body = body.first(body.size() - 1);
    c.args = split_arguments(body);
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::string> class_property_receiver(const cst::Cst& tree, const Call& call,
                                                   const MethodBindings& bindings) {
  const auto last = last_identifier_like(call.callee);
  if (!last) return std::nullopt;
  const std::size_t k = *last + 1;
  if (k < 2 || call.callee[k - 2] != ".") return std::nullopt;
  if (k == 3) {
    if (bindings.shadows(tree, call.node, call.callee[0])) return std::nullopt;
    return call.callee[0];
  }
  if (k == 5 && call.callee[0] == "this" && call.callee[1] == ".") return call.callee[2];
  return std::nullopt;
}

bool body_complete(const source::SourceMap& src, const cst::Cst& tree, NodeId node) {
  if (src.is_suppressed(tree.node(node).span)) return false;
  return std::ranges::none_of(tree.descendants(node), [&](NodeId d) {
    const K k = tree.node(d).kind;
    return k == K::Error || k == K::Unsupported;
  });
}

std::vector<PSpan> nested_class_spans(const cst::Cst& tree, NodeId class_decl) {
  std::vector<PSpan> out;
  for (NodeId d : tree.descendants(class_decl)) {
    if (d != class_decl && tree.node(d).kind == K::ClassDecl) out.push_back(tree.node(d).span);
  }
  return out;
}

bool has_jump(const ctx::UnitRef& u, std::span<const NodeId> nodes) {
  const cst::Cst& tree = *u.tree;
  for (NodeId n : nodes) {
    if (tree.node(n).kind != K::ExprStmt) continue;
    const std::vector<Tok> toks = span_tokens(u, tree.node(n).span);
    if (toks.empty()) continue;
    const std::string& first = toks.front().text;
    if (first == "break" || first == "continue" || first == "return") return true;
  }
  return false;
}

std::vector<const sem::MethodBody*> class_methods(const ClassView& v) {
  std::vector<const sem::MethodBody*> out;
  for (const sem::MethodBody& b : v.world().bodies) {
    if (b.owner.is_known() && b.owner.get() == v.index()) out.push_back(&b);
  }
  return out;
}

}  // namespace quor_rtl_compiler::rules::view
