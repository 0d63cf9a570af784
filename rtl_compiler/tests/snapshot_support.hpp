#pragma once
// A design built from texts through the real front end, its semantic
// snapshot, and compact one-line renderings of the snapshot's records so that
// a test can compare what the snapshot says against expected text.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rtl_compiler/sem/class.hpp"
#include "rtl_compiler/semantic_snapshot/materialize.hpp"
#include "rtl_compiler/tests/design_support.hpp"

namespace snapshot_support {

namespace ss = quor_rtl_compiler::semantic_snapshot;
namespace sem = quor_rtl_compiler::sem;

struct Snap {
  std::unique_ptr<design_support::Design> d;
  sem::ClassWorld classes;
  ss::SemanticSnapshot s;
};

inline std::unique_ptr<Snap> snapshot_of(const std::vector<std::string>& texts, bool has_errors = false) {
  auto out = std::make_unique<Snap>();
  out->d = design_support::make_design(texts);
  std::vector<sem::ClassUnit> cu;
  for (const auto& u : out->d->sems.units) cu.push_back({&out->d->map, &u.tokens, &u.cst});
  out->classes = sem::ClassWorld::from_units(cu);
  out->s = ss::materialize(out->d->map, out->d->sems.units, out->d->index, out->classes, has_errors);
  return out;
}

inline std::string span(const ss::SemanticSpan& s) {
  std::string out = s.file + ":" + std::to_string(s.start_line) + ":" + std::to_string(s.start_column);
  out += "-" + std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
  for (const auto& f : s.expansion) out += " via " + f.macro_name + (f.definition_file ? "" : "(no def)");
  return out;
}

inline std::string gap(const ss::SemanticGap& g) { return g.detail ? g.code + "(" + *g.detail + ")" : g.code; }

inline std::string gaps(const std::vector<ss::SemanticGap>& v) {
  std::string out;
  for (const auto& g : v) out += (out.empty() ? "" : ",") + gap(g);
  return out;
}

inline std::string i128_text(ss::i128 v) {
  if (v == 0) return "0";
  const bool neg = v < 0;
  std::string digits;
  while (v != 0) {
    const int d = static_cast<int>(v % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
    v /= 10;
  }
  return neg ? "-" + digits : digits;
}

// Known as its value, unknown as "?gaps", not applicable as "-reason".
template <class T, class F>
std::string fact(const ss::SemanticFact<T>& f, F show) {
  if (const T* v = f.known_value()) return show(*v);
  if (const auto* g = f.unknown_gaps()) return "?" + gaps(*g);
  return "-" + *f.not_applicable_reason();
}

inline std::string num_fact(const ss::SemanticFact<std::uint32_t>& f) {
  return fact(f, [](std::uint32_t v) { return std::to_string(v); });
}

inline std::string constant(const ss::SemanticFact<ss::SemanticConstant>& f) {
  return fact(f, [](const ss::SemanticConstant& c) {
    if (const auto* iv = std::get_if<ss::SemanticIntegerValue>(&c.value)) {
      return i128_text(iv->value) + "/w" + num_fact(iv->width) + "/" +
             fact(iv->sign, [](ss::SemanticSign s) { return std::string(s == ss::SemanticSign::Signed ? "s" : "u"); });
    }
    std::string out = "{";
    for (const auto& m : std::get<ss::SemanticMemberValues>(c.value).members) {
      out += (out.size() > 1 ? "," : "") + m.name + "=" + i128_text(m.value);
    }
    return out + "}";
  });
}

inline std::string owner(const std::optional<ss::SemanticOwner>& o) { return o ? o->name : "-"; }

inline std::string resolution(const ss::SemanticReferenceResolution& r) {
  if (const auto* x = std::get_if<ss::SemanticReferenceResolution::Resolved>(&r.value)) {
    return "-> " + x->target.name + " k" + std::to_string(x->target.kind) + " " + x->target.unit + " " +
           span(x->target.span);
  }
  if (const auto* x = std::get_if<ss::SemanticReferenceResolution::Unresolved>(&r.value)) {
    return "unresolved " + gaps(x->gaps);
  }
  return "skipped " + gaps(std::get<ss::SemanticReferenceResolution::Skipped>(r.value).gaps);
}

inline const char* ref_kind(ss::SemanticReferenceKind k) {
  static constexpr const char* kNames[] = {"name", "scoped", "inst", "member", "port", "class"};
  return kNames[static_cast<int>(k)];
}

// "kind text @span owner=o resolution", one line per reference.
inline std::string refs(const ss::SemanticSnapshot& s) {
  std::string out;
  for (const auto& r : s.references) {
    out += std::string(ref_kind(r.kind)) + " " + r.text + " @" + span(r.span) + " owner=" + owner(r.owner) + " " +
           resolution(r.resolution) + "\n";
  }
  return out;
}

inline std::string symbols(const ss::SemanticSnapshot& s) {
  std::string out;
  for (const auto& x : s.symbols) {
    std::string scope;
    for (auto k : x.scope_path) scope += std::to_string(k);
    out += x.name + " k" + std::to_string(x.kind) + " @" + span(x.span) + " owner=" + owner(x.owner) + " scope=" +
           scope + " w=" + num_fact(x.width) + " c=" + constant(x.constant);
    if (!x.gaps.empty()) out += " gaps=" + gaps(x.gaps);
    out += "\n";
  }
  return out;
}

inline std::string located_gaps(const ss::SemanticSnapshot& s) {
  std::string out;
  for (const auto& g : s.gaps) {
    out += gap(g.gap) + " " + (g.unit ? *g.unit : "-") + " " + (g.span ? span(*g.span) : "-") + "\n";
  }
  return out;
}

inline std::string containers(const ss::SemanticSnapshot& s) {
  static constexpr const char* kKinds[] = {"module", "interface", "package"};
  std::string out;
  for (const auto& c : s.containers) {
    out += std::string(kKinds[static_cast<int>(c.kind)]) + " " + c.name + " " + c.unit + " @" + span(c.span) + "\n";
  }
  return out;
}

inline std::string genvars(const std::vector<ss::SemanticGenvar>& v) {
  std::string out;
  for (const auto& g : v) out += (out.empty() ? "" : ",") + g.name + "=" + i128_text(g.value);
  return out;
}

inline std::string generates(const ss::SemanticSnapshot& s) {
  static constexpr const char* kSites[] = {"for", "if", "case"};
  std::string out;
  for (const auto& g : s.generates) {
    out += "generate " + g.container.name + (g.state ? " incomplete " + gaps(*g.state) : std::string(" complete")) + "\n";
    for (const auto& x : g.sites) {
      out += "  site " + std::string(kSites[static_cast<int>(x.kind)]) + " @" + span(x.span) + " trips=" +
             fact(x.trip_count, [](std::uint64_t v) { return std::to_string(v); }) + "\n";
    }
    for (const auto& x : g.selections) {
      out += "  select @" + span(x.span) + " [" + genvars(x.genvars) + "] chosen=" + (x.chosen ? span(*x.chosen) : "-") +
             " outcome=" + num_fact(x.outcome) + "\n";
    }
    for (const auto& x : g.instances) out += "  instance " + x.name + " [" + genvars(x.genvars) + "]\n";
    for (const auto& x : g.excluded) out += "  excluded @" + span(x) + "\n";
    std::string names;
    for (const auto& n : g.declared_names) names += (names.empty() ? "" : ",") + n;
    out += "  names " + names + "\n";
  }
  return out;
}

}  // namespace snapshot_support
