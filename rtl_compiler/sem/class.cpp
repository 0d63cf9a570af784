// Collection of the class world: imports, classes and the path table, plus
// the two syntax-tree readers every pass uses.
#include "rtl_compiler/sem/class.hpp"

#include <algorithm>
#include <cstdio>

#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_rtl_compiler::sem {

using cst::NodeId;
using cst::NodeKind;

namespace {

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool started = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto cp = quor_base::text::decode_utf8_at(s, i);
    if (!quor_base::unicode::is_white_space(cp.value)) {
      if (!started) begin = i;
      started = true;
      end = i + cp.length;
    }
    i += cp.length;
  }
  return started ? s.substr(begin, end - begin) : std::string_view();
}


std::string join(std::span<const std::string> parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += sep;
    out += parts[i];
  }
  return out;
}

// The text of the first ClassName of a class's first header, trimmed; empty
// when either is missing.
std::string class_decl_name(const ClassUnit& u, NodeId decl) {
  const auto header = u.cst->first_child_of(decl, NodeKind::ClassHeader);
  if (!header) return {};
  const auto name = u.cst->first_child_of(*header, NodeKind::ClassName);
  return name ? node_text(u, *name) : std::string();
}

std::string package_decl_name(const ClassUnit& u, NodeId pkg) {
  bool seen_package = false;
  for (const cst::Child& c : u.cst->child_tokens(pkg)) {
    if (!c.is_token() || lex::is_trivia(u.tokens->tokens.at(c.id).kind)) continue;
    const std::string_view t = u.tokens->text(*u.src, c.id);
    if (!seen_package) {
      seen_package = t == "package";
      continue;
    }
    if (is_name(t) && t != "static" && t != "automatic") return std::string(t);
  }
  return {};
}

// The index of the first "=" outside every bracket.
std::optional<std::size_t> top_level_assign(std::span<const std::string> tokens) {
  std::vector<char> stack;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t.size() != 1) continue;
    const char c = t[0];
    if (c == '(' || c == '[' || c == '{') {
      stack.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
    } else if (c == ')' || c == ']' || c == '}') {
      if (!stack.empty() && stack.back() == c) stack.pop_back();
    } else if (c == '=' && stack.empty()) {
      return i;
    }
  }
  return std::nullopt;
}

std::vector<ClassParam> read_params(const ClassUnit& u, NodeId list) {
  std::vector<ClassParam> out;
  const TokenTexts toks = significant_texts(u, list);
  const auto hash = std::find(toks.begin(), toks.end(), "#");
  if (hash == toks.end() || hash + 1 == toks.end()) return out;
  const auto open = std::find(hash + 1, toks.end(), "(");
  if (open == toks.end()) return out;
  const auto open_at = static_cast<std::size_t>(open - toks.begin());
  const auto close = matching_close(toks, open_at);
  if (!close) return out;
  std::optional<ParamKind> previous;
  const std::span<const std::string> inner(toks.data() + open_at + 1, *close - open_at - 1);
  for (const TokenTexts& seg : split_top_level(inner)) {
    if (seg.empty()) continue;
    const auto eq = top_level_assign(seg);
    std::vector<std::string> decl(seg.begin(), eq ? seg.begin() + static_cast<std::ptrdiff_t>(*eq) : seg.end());
    std::size_t first = 0;
    while (first < decl.size() && (decl[first] == "localparam" || decl[first] == "parameter")) ++first;
    decl.erase(decl.begin(), decl.begin() + static_cast<std::ptrdiff_t>(first));
    ParamKind kind = ParamKind::Value;
    if (!decl.empty() && decl.front() == "type") {
      decl.erase(decl.begin());
      kind = ParamKind::Type;
    } else if (decl.size() == 1 && previous == ParamKind::Type) {
      kind = ParamKind::Type;
    }
    previous = kind;
    if (decl.empty()) continue;
    const auto name = std::find_if(decl.rbegin(), decl.rend(), [](const std::string& t) { return is_name(t); });
    if (name == decl.rend()) continue;
    ClassParam p;
    p.name = *name;
    p.text = canonical_tokens(seg);
    if (eq) {
      const std::span<const std::string> def(seg.data() + *eq + 1, seg.size() - *eq - 1);
      if (auto c = parse_class_type_tokens(def)) {
        p.default_value = TypeExpr::of_class(std::move(*c));
      } else {
        p.default_value = TypeExpr::of_text(canonical_tokens(def));
      }
    }
    p.kind = kind;
    out.push_back(std::move(p));
  }
  return out;
}

void escape_debug(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const auto cp = quor_base::text::decode_utf8_at(s, i);
    const char32_t c = cp.value;
    switch (c) {
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (!quor_base::unicode::is_printable(c) || quor_base::unicode::is_grapheme_extend(c)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else if (c == U'\uFFFD') {
          out += "\xEF\xBF\xBD";   // invalid bytes show as the replacement character
        } else {
          out.append(s.substr(i, cp.length));
        }
        break;
    }
    i += cp.length;
  }
  out.push_back('"');
}

struct DebugFields {
  std::string out;
  bool first = true;

  void sep(std::string_view name) {
    out += first ? " { " : ", ";
    first = false;
    out += name;
    out += ": ";
  }
  void text(std::string_view name, std::string_view v) {
    sep(name);
    escape_debug(out, v);
  }
  void list(std::string_view name, const std::vector<std::string>& v) {
    sep(name);
    out += "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != 0) out += ", ";
      escape_debug(out, v[i]);
    }
    out += "]";
  }
  void count(std::string_view name, std::size_t v) {
    sep(name);
    out += std::to_string(v);
  }
  std::string done() { return first ? out : out + " }"; }
};

}  // namespace

std::string node_text(const ClassUnit& u, NodeId n) {
  return std::string(trim(u.src->pspan_text(u.cst->node(n).span)));
}

std::vector<std::string> significant_texts(const ClassUnit& u, NodeId node) {
  std::vector<lex::TokenId> ids;
  for (NodeId n : u.cst->descendants(node)) {
    for (const cst::Child& c : u.cst->child_tokens(n)) {
      if (c.is_token()) ids.push_back(c.id);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<std::string> out;
  for (lex::TokenId t : ids) {
    if (lex::is_trivia(u.tokens->tokens.at(t).kind)) continue;
    out.emplace_back(u.tokens->text(*u.src, t));
  }
  return out;
}

std::vector<std::string> namespace_for_node(const ClassUnit& u, NodeId node) {
  std::vector<NodeId> ancestors;
  for (auto p = u.cst->node(node).parent_id(); p; p = u.cst->node(*p).parent_id()) ancestors.push_back(*p);
  std::vector<std::string> out;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    std::string seg;
    switch (u.cst->node(*it).kind) {
      case NodeKind::ClassDecl: seg = class_decl_name(u, *it); break;
      case NodeKind::PackageDecl: seg = package_decl_name(u, *it); break;
      default: break;
    }
    if (!seg.empty()) out.push_back(std::move(seg));
  }
  return out;
}

void ClassWorld::collect_imports(const ClassUnit& u) {
  for (NodeId n : u.cst->descendants(u.cst->root)) {
    if (u.cst->node(n).kind != NodeKind::ImportDecl) continue;
    const std::vector<std::string> ns = namespace_for_node(u, n);
    std::vector<std::string> toks = significant_texts(u, n);
    const auto kw = std::find(toks.begin(), toks.end(), "import");
    if (kw != toks.end()) toks.erase(toks.begin(), kw + 1);
    for (const TokenTexts& seg : split_top_level(toks)) {
      std::vector<std::string> kept;
      for (const std::string& t : seg) {
        if (t != ";" && (is_name(t) || t == "*")) kept.push_back(t);
      }
      if (kept.size() < 2) continue;
      ImportSpec spec;
      spec.package.assign(kept.begin(), kept.end() - 1);
      if (kept.back() != "*") spec.item = kept.back();
      imports_by_namespace[ns].push_back(std::move(spec));
    }
  }
}

void ClassWorld::collect_classes(const ClassUnit& u, std::uint32_t unit) {
  for (NodeId n : u.cst->descendants(u.cst->root)) {
    if (u.cst->node(n).kind != NodeKind::ClassDecl) continue;
    const auto header = u.cst->first_child_of(n, NodeKind::ClassHeader);
    if (!header) continue;
    const auto name_node = u.cst->first_child_of(*header, NodeKind::ClassName);
    if (!name_node) continue;
    ClassInfo info;
    info.name = node_text(u, *name_node);
    if (info.name.empty()) continue;
    info.namespace_ = namespace_for_node(u, n);
    std::vector<std::string> full = info.namespace_;
    full.push_back(info.name);
    info.qualified_name = join(full, "::");
    if (auto list = u.cst->first_child_of(*header, NodeKind::ParamPortList)) info.params = read_params(u, *list);
    if (auto ext = u.cst->first_child_of(*header, NodeKind::ClassExtends)) {
      if (auto ref = u.cst->first_child_of(*ext, NodeKind::ClassTypeRef)) {
        info.extends = parse_class_type_tokens(significant_texts(u, *ref));
      }
    }
    info.id = static_cast<ClassId>(classes.size());
    info.unit = unit;
    info.node = n;
    info.span = u.cst->node(n).span;
    classes.push_back(std::move(info));
  }
}

void ClassWorld::build_path_table() {
  for (const ClassInfo& c : classes) {
    std::vector<std::string> key;
    std::size_t from = 0;
    const std::string& q = c.qualified_name;
    for (;;) {
      const std::size_t at = q.find("::", from);
      key.push_back(q.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 2;
    }
    classes_by_path[std::move(key)].push_back(c.id);
  }
  for (auto& [path, ids] : classes_by_path) std::sort(ids.begin(), ids.end());
}

ClassWorld ClassWorld::from_units(std::span<const ClassUnit> units) {
  ClassWorld w;
  for (const ClassUnit& u : units) w.collect_imports(u);
  for (std::size_t i = 0; i < units.size(); ++i) w.collect_classes(units[i], static_cast<std::uint32_t>(i));
  w.build_path_table();
  w.collect_class_methods(units);
  w.build_prototype_map();
  for (std::size_t i = 0; i < units.size(); ++i) w.collect_out_of_class(units[i], static_cast<std::uint32_t>(i));
  return w;
}

std::string UnknownReason::debug_text() const {
  struct Visitor {
    std::string operator()(const UnresolvedName& r) const {
      DebugFields f{"UnresolvedName"};
      f.text("name", r.name);
      f.text("context", r.context);
      return f.done();
    }
    std::string operator()(const AmbiguousName& r) const {
      DebugFields f{"AmbiguousName"};
      f.text("name", r.name);
      f.list("candidates", r.candidates);
      return f.done();
    }
    std::string operator()(const MissingTypeArgument& r) const {
      DebugFields f{"MissingTypeArgument"};
      f.text("class_name", r.class_name);
      f.text("parameter", r.parameter);
      return f.done();
    }
    std::string operator()(const ArityMismatch& r) const {
      DebugFields f{"ArityMismatch"};
      f.text("class_name", r.class_name);
      f.count("expected", r.expected);
      f.count("actual", r.actual);
      return f.done();
    }
    std::string operator()(const Cycle& r) const {
      DebugFields f{"Cycle"};
      f.list("chain", r.chain);
      return f.done();
    }
    std::string operator()(const MissingPrototype& r) const {
      DebugFields f{"MissingPrototype"};
      f.text("key", r.key);
      return f.done();
    }
    std::string operator()(const AmbiguousPrototype& r) const {
      DebugFields f{"AmbiguousPrototype"};
      f.text("key", r.key);
      f.count("candidates", r.candidates);
      return f.done();
    }
    std::string operator()(const MalformedType& r) const {
      DebugFields f{"MalformedType"};
      f.text("text", r.text);
      return f.done();
    }
    std::string operator()(const NoMethodContext&) const { return "NoMethodContext"; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace quor_rtl_compiler::sem
