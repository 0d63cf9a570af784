#pragma once
// The class world: every class of one analysis run, across all units, with
// its parameters, base class, the imports that make classes visible and the
// methods. It answers which class a written name denotes, what a
// parameterised reference means once bound, and what the inheritance chain of
// a class is. What it cannot settle is an explicit reason, never a guess.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/class_text.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::sem {

using ClassId = std::uint32_t;

// What the class world reads of one parsed unit.
struct ClassUnit {
  const source::SourceMap* src = nullptr;
  const lex::TokenStream* tokens = nullptr;
  const cst::Cst* cst = nullptr;
};

enum class ParamKind : std::uint8_t { Type, Value };

struct ClassParam {
  std::string name;
  std::string text;                        // the whole declaration, canonical
  std::optional<TypeExpr> default_value;   // absent without "="
  ParamKind kind = ParamKind::Value;
};

struct ImportSpec {
  std::vector<std::string> package;
  std::optional<std::string> item;   // absent for "*"
  friend bool operator==(const ImportSpec&, const ImportSpec&) = default;
};

struct ClassInfo {
  std::string name;
  std::string qualified_name;
  std::vector<std::string> namespace_;   // enclosing packages and classes, outermost first
  std::vector<ClassParam> params;
  std::optional<ClassType> extends;
  ClassId id = 0;
  std::uint32_t unit = 0;
  cst::NodeId node = 0;
  source::PSpan span;
};

// Why a class question has no answer.
struct UnknownReason {
  struct UnresolvedName {
    std::string name;
    std::string context;
    friend bool operator==(const UnresolvedName&, const UnresolvedName&) = default;
  };
  struct AmbiguousName {
    std::string name;
    std::vector<std::string> candidates;
    friend bool operator==(const AmbiguousName&, const AmbiguousName&) = default;
  };
  struct MissingTypeArgument {
    std::string class_name;
    std::string parameter;
    friend bool operator==(const MissingTypeArgument&, const MissingTypeArgument&) = default;
  };
  struct ArityMismatch {
    std::string class_name;
    std::size_t expected = 0;
    std::size_t actual = 0;
    friend bool operator==(const ArityMismatch&, const ArityMismatch&) = default;
  };
  struct Cycle {
    std::vector<std::string> chain;
    friend bool operator==(const Cycle&, const Cycle&) = default;
  };
  struct MissingPrototype {
    std::string key;
    friend bool operator==(const MissingPrototype&, const MissingPrototype&) = default;
  };
  struct AmbiguousPrototype {
    std::string key;
    std::size_t candidates = 0;
    friend bool operator==(const AmbiguousPrototype&, const AmbiguousPrototype&) = default;
  };
  struct MalformedType {
    std::string text;
    friend bool operator==(const MalformedType&, const MalformedType&) = default;
  };
  struct NoMethodContext {
    friend bool operator==(const NoMethodContext&, const NoMethodContext&) = default;
  };

  std::variant<UnresolvedName, AmbiguousName, MissingTypeArgument, ArityMismatch, Cycle, MissingPrototype,
               AmbiguousPrototype, MalformedType, NoMethodContext>
      value;

  // The variant name, then " { field: value, ... }" for a variant with
  // fields; texts quoted and escaped, lists in brackets, counts in decimal.
  std::string debug_text() const;
  friend bool operator==(const UnknownReason&, const UnknownReason&) = default;
};

// Either the answer or the reason there is none.
template <class T>
struct Resolution {
  std::variant<T, UnknownReason> value;

  static Resolution known(T v) { return {std::variant<T, UnknownReason>(std::in_place_index<0>, std::move(v))}; }
  template <class R>
  static Resolution unknown(R reason) {
    return {std::variant<T, UnknownReason>(std::in_place_index<1>, UnknownReason{std::move(reason)})};
  }
  static Resolution unknown_of(UnknownReason reason) {
    return {std::variant<T, UnknownReason>(std::in_place_index<1>, std::move(reason))};
  }
  bool is_known() const { return value.index() == 0; }
  const T& get() const { return std::get<0>(value); }
  const UnknownReason& reason() const { return std::get<1>(value); }
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

// One class with a value for every parameter.
struct SpecializedClass {
  std::vector<TypeExpr> args;   // one per parameter, in parameter order
  std::size_t shown = 0;        // leading args shown in the display text
  ClassId class_ = 0;
  // Identity is the class and its bound values; `shown` only affects display.
  friend bool operator==(const SpecializedClass& a, const SpecializedClass& b) {
    return a.class_ == b.class_ && a.args == b.args;
  }
};

// Covers the class and the bound values, as equality does.
std::uint64_t hash_value(const SpecializedClass& s);

// Parameter name to bound value; a later binding of a name replaces it.
using ParamBindings = std::map<std::string, TypeExpr, std::less<>>;

enum class MethodKind : std::uint8_t { Function, Task };

struct MethodKey {
  std::string class_;   // qualified name of the owning class
  std::string name;
  MethodKind kind = MethodKind::Function;
  friend auto operator<=>(const MethodKey&, const MethodKey&) = default;
  friend bool operator==(const MethodKey&, const MethodKey&) = default;
};

struct MethodPrototype {
  MethodKey key;
  std::uint32_t id = 0;
  ClassId class_ = 0;
  std::uint32_t unit = 0;
  cst::NodeId node = 0;   // the SubroutineDecl
  source::PSpan span;
};

struct MethodBody {
  Resolution<ClassId> owner;
  // Absent for a body written inside its class.
  std::optional<Resolution<std::uint32_t>> prototype;
  std::string name;
  std::optional<MethodKey> key;   // out-of-class definitions whose owner resolved
  std::uint32_t id = 0;
  std::uint32_t unit = 0;
  cst::NodeId node = 0;   // the ClassSubroutineBody
  source::PSpan span;
  MethodKind kind = MethodKind::Function;
  bool out_of_class = false;
};

class ClassWorld {
 public:
  // An inheritance walk longer than this ends with a cycle reason: a class
  // whose base grows its own arguments on every step never repeats.
  static constexpr std::size_t kMaxHierarchy = 32;

  std::vector<ClassInfo> classes;
  std::vector<MethodPrototype> prototypes;
  std::vector<MethodBody> bodies;
  std::map<std::vector<std::string>, std::vector<ClassId>> classes_by_path;
  std::map<MethodKey, std::vector<std::uint32_t>> prototypes_by_key;
  std::map<std::vector<std::string>, std::vector<ImportSpec>> imports_by_namespace;
  std::map<std::pair<std::uint32_t, cst::NodeId>, std::uint32_t> body_by_node;

  static ClassWorld from_units(std::span<const ClassUnit> units);

  Resolution<ClassId> resolve_path(std::span<const std::string> path, std::span<const std::string> ns) const;
  Resolution<ClassId> class_named(std::string_view qualified_name) const;
  Resolution<SpecializedClass> specialize_in(const ClassType& ref, std::span<const std::string> ns) const;
  Resolution<std::vector<SpecializedClass>> hierarchy(const ClassType& ref, std::optional<ClassId> context) const;
  Resolution<std::vector<SpecializedClass>> hierarchy_for_class(ClassId id) const;
  std::string format_specialization(const SpecializedClass& s) const;
  // The base of a specialisation; nothing for a class without one.
  Resolution<std::optional<SpecializedClass>> super_of(const SpecializedClass& s) const;
  Resolution<ClassId> finish_candidates(std::string_view name, const std::vector<ClassId>* ids) const;

 private:
  void collect_imports(const ClassUnit& u);
  void collect_classes(const ClassUnit& u, std::uint32_t unit);
  void build_path_table();
  void collect_class_methods(std::span<const ClassUnit> units);
  void build_prototype_map();
  void collect_out_of_class(const ClassUnit& u, std::uint32_t unit);
};

std::vector<std::string> namespace_for_node(const ClassUnit& u, cst::NodeId node);
std::vector<std::string> significant_texts(const ClassUnit& u, cst::NodeId node);
// The node's source text with white space trimmed at both ends.
std::string node_text(const ClassUnit& u, cst::NodeId node);
// The kind and name of a subroutine header; absent when it has neither
// "function" nor "task", or no name.
std::optional<std::pair<MethodKind, std::string>> method_header(const ClassUnit& u, cst::NodeId header);
TypeExpr substitute_expr(const TypeExpr& e, const ParamBindings& bindings);

}  // namespace quor_rtl_compiler::sem

template <>
struct std::hash<quor_rtl_compiler::sem::SpecializedClass> {
  std::size_t operator()(const quor_rtl_compiler::sem::SpecializedClass& s) const {
    return static_cast<std::size_t>(quor_rtl_compiler::sem::hash_value(s));
  }
};
