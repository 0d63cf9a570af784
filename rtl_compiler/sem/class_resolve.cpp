// Class name lookup, specialisation of parameterised references and the
// inheritance walk.
#include <algorithm>

#include "rtl_compiler/sem/class.hpp"

namespace quor_rtl_compiler::sem {

namespace {

std::string join(std::span<const std::string> parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += "::";
    out += parts[i];
  }
  return out;
}

std::vector<std::string> split_path(std::string_view q) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = q.find("::", from);
    out.emplace_back(q.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 2;
  }
}

std::vector<std::string> scoped_key(std::span<const std::string> ns, std::size_t k, std::span<const std::string> path) {
  std::vector<std::string> key(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(k));
  key.insert(key.end(), path.begin(), path.end());
  return key;
}

// A named argument ".name(value)": its name and optional value, or nothing
// when it is not of that shape.
struct NamedArg {
  std::string name;
  std::optional<TypeExpr> value;
};

std::optional<NamedArg> read_named(const TokenTexts& t) {
  if (t.size() < 4 || t[0] != "." || !is_name(t[1]) || t[2] != "(") return std::nullopt;
  const auto close = matching_close(t, 2);
  if (!close || *close + 1 != t.size()) return std::nullopt;
  NamedArg out{t[1], std::nullopt};
  const std::span<const std::string> value(t.data() + 3, t.size() - 4);
  if (!value.empty()) {
    if (auto c = parse_class_type_tokens(value)) {
      out.value = TypeExpr::of_class(std::move(*c));
    } else {
      out.value = TypeExpr::of_text(canonical_tokens(value));
    }
  }
  return out;
}

}  // namespace

Resolution<ClassId> ClassWorld::finish_candidates(std::string_view name, const std::vector<ClassId>* ids) const {
  if (ids == nullptr || ids->empty()) {
    return Resolution<ClassId>::unknown(UnknownReason::UnresolvedName{std::string(name), {}});
  }
  if (ids->size() == 1) return Resolution<ClassId>::known(ids->front());
  UnknownReason::AmbiguousName r{std::string(name), {}};
  for (ClassId id : *ids) r.candidates.push_back(classes.at(id).qualified_name);
  return Resolution<ClassId>::unknown(std::move(r));
}

Resolution<ClassId> ClassWorld::resolve_path(std::span<const std::string> path,
                                             std::span<const std::string> ns) const {
  const std::string name = join(path);
  for (std::size_t k = ns.size() + 1; k-- > 0;) {
    const auto it = classes_by_path.find(scoped_key(ns, k, path));
    if (it != classes_by_path.end()) return finish_candidates(name, &it->second);
  }
  if (path.size() == 1) {
    for (std::size_t k = ns.size() + 1; k-- > 0;) {
      std::vector<ClassId> ids;
      const auto imports = imports_by_namespace.find(scoped_key(ns, k, {}));
      if (imports != imports_by_namespace.end()) {
        for (const ImportSpec& spec : imports->second) {
          if (spec.item && *spec.item != path[0]) continue;
          std::vector<std::string> key = spec.package;
          key.push_back(path[0]);
          const auto found = classes_by_path.find(key);
          if (found != classes_by_path.end()) ids.insert(ids.end(), found->second.begin(), found->second.end());
        }
      }
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      if (!ids.empty()) return finish_candidates(name, &ids);
    }
  }
  return Resolution<ClassId>::unknown(UnknownReason::UnresolvedName{name, join(ns)});
}

Resolution<ClassId> ClassWorld::class_named(std::string_view qualified_name) const {
  const auto it = classes_by_path.find(split_path(qualified_name));
  return finish_candidates(qualified_name, it == classes_by_path.end() ? nullptr : &it->second);
}

Resolution<SpecializedClass> ClassWorld::specialize_in(const ClassType& ref, std::span<const std::string> ns) const {
  using R = Resolution<SpecializedClass>;
  const Resolution<ClassId> cls = resolve_path(ref.path, ns);
  if (!cls.is_known()) return R::unknown_of(cls.reason());
  const ClassInfo& c = classes.at(cls.get());
  const std::vector<ClassParam>& params = c.params;
  const auto malformed = [&] { return R::unknown(UnknownReason::MalformedType{ref.display()}); };

  std::optional<bool> named_style;
  std::map<std::string, std::optional<TypeExpr>, std::less<>> named;
  for (const TypeExpr& a : ref.args) {
    const TokenTexts toks = a.is_class() ? TokenTexts{} : lex_type_text(a.text);
    const bool is_named = !a.is_class() && !toks.empty() && toks[0] == ".";
    if (named_style && *named_style != is_named) return malformed();
    named_style = is_named;
    if (!is_named) continue;
    auto arg = read_named(toks);
    if (!arg || named.contains(arg->name)) return malformed();
    named.emplace(std::move(arg->name), std::move(arg->value));
  }
  const bool by_name = named_style.value_or(false);
  if (by_name) {
    for (const auto& [n, v] : named) {
      const auto hits = std::count_if(params.begin(), params.end(), [&](const ClassParam& p) { return p.name == n; });
      if (hits != 1) return malformed();
    }
  } else if (params.size() < ref.args.size()) {
    return R::unknown(UnknownReason::ArityMismatch{c.qualified_name, params.size(), ref.args.size()});
  }

  SpecializedClass out;
  out.class_ = c.id;
  out.shown = by_name ? 0 : ref.args.size();
  ParamBindings bindings;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ClassParam& p = params[i];
    std::optional<TypeExpr> value;
    if (!by_name) {
      if (i < ref.args.size()) value = ref.args[i];
    } else if (const auto it = named.find(p.name); it != named.end()) {
      out.shown = i + 1;
      value = it->second;
    }
    if (!value) {
      if (!p.default_value) return R::unknown(UnknownReason::MissingTypeArgument{c.qualified_name, p.name});
      value = substitute_expr(*p.default_value, bindings);
    }
    bindings.insert_or_assign(p.name, *value);
    out.args.push_back(std::move(*value));
  }
  return R::known(std::move(out));
}

TypeExpr substitute_expr(const TypeExpr& e, const ParamBindings& b) {
  if (e.is_class()) {
    if (e.cls.path.size() == 1 && e.cls.args.empty()) {
      const auto it = b.find(e.cls.path[0]);
      return it != b.end() ? it->second : e;
    }
    ClassType c;
    c.path = e.cls.path;
    for (const TypeExpr& a : e.cls.args) c.args.push_back(substitute_expr(a, b));
    return TypeExpr::of_class(std::move(c));
  }
  TokenTexts toks = lex_type_text(e.text);
  if (!b.empty()) {
    TokenTexts out;
    for (std::string& t : toks) {
      const auto it = b.find(t);
      if (it == b.end()) {
        out.push_back(std::move(t));
        continue;
      }
      for (std::string& v : lex_type_text(it->second.display())) out.push_back(std::move(v));
    }
    toks = std::move(out);
  }
  if (auto c = parse_class_type_tokens(toks)) return TypeExpr::of_class(std::move(*c));
  return TypeExpr::of_text(canonical_tokens(toks));
}

Resolution<std::optional<SpecializedClass>> ClassWorld::super_of(const SpecializedClass& s) const {
  using R = Resolution<std::optional<SpecializedClass>>;
  const ClassInfo& c = classes.at(s.class_);
  if (!c.extends) return R::known(std::nullopt);
  ParamBindings bindings;
  for (std::size_t i = 0; i < c.params.size() && i < s.args.size(); ++i) {
    bindings.insert_or_assign(c.params[i].name, s.args[i]);
  }
  const TypeExpr base = substitute_expr(TypeExpr::of_class(*c.extends), bindings);
  if (!base.is_class()) return R::unknown(UnknownReason::MalformedType{base.text});
  Resolution<SpecializedClass> spec = specialize_in(base.cls, c.namespace_);
  if (!spec.is_known()) return R::unknown_of(spec.reason());
  return R::known(spec.get());
}

Resolution<std::vector<SpecializedClass>> ClassWorld::hierarchy(const ClassType& ref,
                                                                std::optional<ClassId> context) const {
  using R = Resolution<std::vector<SpecializedClass>>;
  const std::vector<std::string> ns = context ? classes.at(*context).namespace_ : std::vector<std::string>{};
  Resolution<SpecializedClass> first = specialize_in(ref, ns);
  if (!first.is_known()) return R::unknown_of(first.reason());
  SpecializedClass s = first.get();
  std::vector<SpecializedClass> chain;
  const auto chain_texts = [&] {
    UnknownReason::Cycle cycle;
    for (const SpecializedClass& e : chain) cycle.chain.push_back(format_specialization(e));
    cycle.chain.push_back(format_specialization(s));
    return cycle;
  };
  for (;;) {
    // The walk compares whole specialisations, so a short linear scan of
    // the chain is the seen set.
    if (std::find(chain.begin(), chain.end(), s) != chain.end() || chain.size() == kMaxHierarchy) {
      return R::unknown(chain_texts());
    }
    chain.push_back(s);
    Resolution<std::optional<SpecializedClass>> up = super_of(s);
    if (!up.is_known()) return R::unknown_of(up.reason());
    if (!up.get()) return R::known(std::move(chain));
    s = *up.get();
  }
}

Resolution<std::vector<SpecializedClass>> ClassWorld::hierarchy_for_class(ClassId id) const {
  ClassType ref;
  ref.path = split_path(classes.at(id).qualified_name);
  return hierarchy(ref, std::nullopt);
}

std::uint64_t hash_value(const SpecializedClass& s) {
  ClassType c;
  c.path.push_back(std::to_string(s.class_));
  c.args = s.args;
  return hash_value(c);
}

std::string ClassWorld::format_specialization(const SpecializedClass& s) const {
  std::string out = classes.at(s.class_).name;
  if (s.shown == 0) return out;
  out += "#(";
  for (std::size_t i = 0; i < s.shown && i < s.args.size(); ++i) {
    if (i != 0) out += ",";
    out += s.args[i].display();
  }
  return out + ")";
}

}  // namespace quor_rtl_compiler::sem
