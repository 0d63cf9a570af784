#pragma once
// What the class rules see of one class: its entry in the class world and the
// syntax of the units the world was built from, with the queries the UVM
// rules share: the UVM base a class derives from, its properties and the
// class a property's type names, a method's formals, local names and calls,
// the property a call is made on, and whether a method body was understood.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/sem/class.hpp"

namespace quor_rtl_compiler::rules::view {

using cst::NodeId;
using source::PSpan;

inline constexpr std::string_view kNoClassWorld = "the class engine only publishes views with a ClassWorld";
inline constexpr std::string_view kNoClassUnit = "a ClassWorld syntax reference must name one of its source units";

// Stops the program: the class engine broke one of its own promises.
[[noreturn]] void class_invariant_broken(std::string_view message);

// One significant token of a span.
struct Tok {
  std::string text;
  std::uint8_t kind = 0;
  std::array<std::uint8_t, 3> code{};   // punctuator code or number class, then the keyword code
  PSpan span;
};

// One declared variable of a class property declaration.
struct Property {
  std::string name;
  std::string type_text;
  PSpan span;   // the whole declaration, shared by its variables
  bool initialised_with_new = false;
  bool initialised_otherwise = false;
};

struct LocalBinding {
  std::string name;
  PSpan span;
  NodeId scope = 0;   // the node within which the name is visible
};

// The names that hide class properties inside one method.
struct MethodBindings {
  std::vector<LocalBinding> locals;   // in pre-order of their declarations
  std::set<std::string, std::less<>> formals;

  // The name, used at the node, denotes a formal or a local in scope there
  // rather than a class property.
  bool shadows(const cst::Cst& tree, NodeId use, std::string_view name) const;
};

// One call of a method body.
struct Call {
  std::vector<std::string> callee;                 // texts of the tokens before the argument list
  std::vector<std::vector<std::string>> args;      // token texts, split at top-level commas
  NodeId node = 0;
  PSpan span;
};

enum class UvmKind : std::uint8_t { Component, Object, Neither };

class ClassView {
 public:
  ClassView(const ctx::Ctx& ctx, std::size_t class_index) : ctx_(&ctx), index_(class_index) {}

  const ctx::Ctx& ctx() const { return *ctx_; }
  std::size_t index() const { return index_; }
  const sem::ClassWorld& world() const;
  const sem::ClassInfo& info() const;
  // The syntax of one unit of the world.
  const ctx::UnitRef& unit(std::uint32_t unit) const;
  // The unit has syntax in this context.
  bool has_unit(std::uint32_t unit) const;

 private:
  const ctx::Ctx* ctx_;
  std::size_t index_;
};

// Texts starting with a letter, "$" or "_": names, not punctuation.
bool is_identifier_like(std::string_view text);
std::optional<std::size_t> last_identifier_like(std::span<const std::string> texts);

std::variant<UvmKind, sem::UnknownReason> uvm_kind(const ClassView& v);
// The qualified names of the class's inheritance chain.
sem::Resolution<std::vector<std::string>> chain_names(const ClassView& v);
bool is_uvm_phase_method(std::string_view name);

std::vector<Tok> span_tokens(const ctx::UnitRef& u, PSpan span);
std::vector<Property> properties(const ClassView& v);
std::optional<std::string> resolved_property_class(const ClassView& v, const Property& p);
std::vector<std::string> method_formals(const ctx::UnitRef& u, NodeId node);
MethodBindings method_bindings(const ctx::UnitRef& u, NodeId method);
std::vector<Call> calls(const ctx::UnitRef& u, NodeId node);
std::optional<std::string> class_property_receiver(const cst::Cst& tree, const Call& call,
                                                   const MethodBindings& bindings);
bool body_complete(const source::SourceMap& src, const cst::Cst& tree, NodeId node);

// The class declarations nested in a class declaration: their contents are
// theirs, not the outer class's.
std::vector<PSpan> nested_class_spans(const cst::Cst& tree, NodeId class_decl);
// Some statement under the nodes is a break, continue or return.
bool has_jump(const ctx::UnitRef& u, std::span<const NodeId> nodes);

// The method bodies of the class in world order, usable or not.
std::vector<const sem::MethodBody*> class_methods(const ClassView& v);

}  // namespace quor_rtl_compiler::rules::view
