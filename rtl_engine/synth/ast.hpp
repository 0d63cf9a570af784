#pragma once
// The synthesiser's own syntax tree: plain owned values, deep copies, source
// order everywhere. Annotation slots are left empty by the parser; the
// lowering fills them in place.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rtl_engine/synth/box.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::synth {

using Bits = std::vector<std::uint8_t>;  // one byte (0 or 1) per bit, least significant first

struct Expr;

namespace expr {

struct Literal {
  Bits bits;
};
// Divisor of `/` or `%` that is one name, in any number of parentheses.
struct BareConstantDivisor {
  std::string name;
  SourceLocation location;
  std::uint64_t stream = 0;
  std::uint64_t token = 0;
};
// Any other divisor; `divisor` holds the parsed operand.
struct RejectedDivisor {
  Box<Expr> divisor;
  SourceLocation location;
  std::uint64_t stream = 0;
  std::uint64_t token = 0;
};
struct Ident {
  std::string name;
  std::optional<std::uint64_t> bit;
};
struct IdentIndexSelect {
  std::string name;
  std::string index;
};
struct PartSelect {
  std::string name;
  std::uint64_t msb = 0;
  std::uint64_t lsb = 0;
  std::optional<std::uint64_t> width;
};
struct IndexedPartSelect {
  std::string name;
  std::uint64_t base = 0;
  std::uint64_t width = 0;
  bool descending = false;
  std::optional<std::uint64_t> low_bit;
};
struct BitNot {
  Box<Expr> operand;
};
struct LogicalNot {
  Box<Expr> operand;
  std::optional<std::uint64_t> operand_width;
};
struct UnaryPlus {
  Box<Expr> operand;
};
struct Negate {
  Box<Expr> operand;
};
struct Cast {
  Box<Expr> operand;
  bool to_unsigned = false;
  std::optional<std::uint64_t> operand_width;
};
enum class ReduceOp : std::uint8_t { And, Or, Xor };
struct Reduce {
  ReduceOp op = ReduceOp::And;
  bool inverted = false;
  Box<Expr> operand;
  std::optional<std::uint64_t> operand_width;
};
// Comparisons share one shape; the tag keeps the variant alternatives apart.
template <int Tag>
struct Compare {
  Box<Expr> left;
  Box<Expr> right;
  std::optional<std::uint64_t> operand_width;
};
using Eq = Compare<13>;
using Ne = Compare<14>;
using Lt = Compare<15>;
using Le = Compare<16>;
using Gt = Compare<17>;
using Ge = Compare<18>;
struct Shift {
  Box<Expr> left;
  Box<Expr> right;
  bool to_left = false;
  bool arithmetic = false;
  bool sign_fill = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> widths;
};
template <int Tag>
struct Binary {
  Box<Expr> left;
  Box<Expr> right;
};
using Add = Binary<20>;
using Sub = Binary<21>;
struct MulWidthPlan {
  std::uint64_t left_width = 0;
  std::uint64_t right_width = 0;
  std::uint64_t result_width = 0;
  bool unsigned_operands = true;
};
struct Mul {
  Box<Expr> left;
  Box<Expr> right;
  std::optional<MulWidthPlan> width_plan;
};
struct DivSlot {
  std::uint64_t runtime_divisor_width = 0;
  bool unsigned_operands = true;
};
template <int Tag>
struct Divide {
  Box<Expr> left;
  Box<Expr> right;
  std::optional<DivSlot> slot;
};
using Div = Divide<23>;
using Mod = Divide<24>;
using Pow = Binary<25>;
using BitAnd = Binary<26>;
using BitOr = Binary<27>;
using BitXor = Binary<28>;
template <int Tag>
struct Logical {
  Box<Expr> left;
  Box<Expr> right;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> widths;
};
using LogicalAnd = Logical<29>;
using LogicalOr = Logical<30>;
struct Conditional {
  Box<Expr> condition;
  Box<Expr> when_true;
  Box<Expr> when_false;
  std::optional<std::uint64_t> condition_width;
};
struct Concat {
  std::vector<Expr> parts;
  std::vector<std::uint64_t> part_bounds;
};
struct Replicate {
  std::uint64_t count = 1;
  Box<Expr> value;
  std::optional<std::uint64_t> value_width;
};

}  // namespace expr

// A full (run-time) expression; the alternative index is the variant number.
struct Expr {
  using Node = std::variant<expr::Literal, expr::BareConstantDivisor, expr::RejectedDivisor, expr::Ident,
                            expr::IdentIndexSelect, expr::PartSelect, expr::IndexedPartSelect, expr::BitNot,
                            expr::LogicalNot, expr::UnaryPlus, expr::Negate, expr::Cast, expr::Reduce, expr::Eq,
                            expr::Ne, expr::Lt, expr::Le, expr::Gt, expr::Ge, expr::Shift, expr::Add, expr::Sub,
                            expr::Mul, expr::Div, expr::Mod, expr::Pow, expr::BitAnd, expr::BitOr, expr::BitXor,
                            expr::LogicalAnd, expr::LogicalOr, expr::Conditional, expr::Concat, expr::Replicate>;
  Node node;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(node);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&node);
  }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&node);
  }
};

// Calls f(child) for every direct operand of `e`, in operand order (the
// parts of a Concat first to last).
template <class E, class F>
void for_each_operand(E& e, F&& f) {
  std::visit(
      [&](auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, expr::RejectedDivisor>) {
          f(*n.divisor);
        } else if constexpr (std::is_same_v<N, expr::Conditional>) {
          f(*n.condition);
          f(*n.when_true);
          f(*n.when_false);
        } else if constexpr (std::is_same_v<N, expr::Concat>) {
          for (auto& p : n.parts) f(p);
        } else if constexpr (std::is_same_v<N, expr::Replicate>) {
          f(*n.value);
        } else if constexpr (requires { n.operand; }) {
          f(*n.operand);
        } else if constexpr (requires {
                               n.left;
                               n.right;
                             }) {
          f(*n.left);
          f(*n.right);
        }
      },
      e.node);
}

// The position record of a constant select, shared between copies.
struct ConstantSelect {
  std::shared_ptr<const std::string> source;
  std::uint64_t msb = 0;
  std::uint64_t lsb = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

struct LocalparamExpr;

namespace cexpr {
struct Literal {
  Bits bits;
};
struct Name {
  std::string name;
};
struct Select {
  Box<LocalparamExpr> base;  // always a Name
  std::shared_ptr<const ConstantSelect> select;
};
struct BitNot {
  Box<LocalparamExpr> operand;
};
struct LogicalNot {
  Box<LocalparamExpr> operand;
};
template <int Tag>
struct Binary {
  Box<LocalparamExpr> left;
  Box<LocalparamExpr> right;
};
using Add = Binary<5>;
using Sub = Binary<6>;
using Lt = Binary<7>;
using Le = Binary<8>;
using Gt = Binary<9>;
using Ge = Binary<10>;
using Eq = Binary<11>;
using Ne = Binary<12>;
using BitAnd = Binary<13>;
using BitXor = Binary<14>;
using BitOr = Binary<15>;
using LogicalAnd = Binary<16>;
using LogicalOr = Binary<17>;
struct Conditional {
  Box<LocalparamExpr> condition;
  Box<LocalparamExpr> when_true;
  Box<LocalparamExpr> when_false;
};
}  // namespace cexpr

// A constant expression of parameters, localparams, generate conditions and
// instance overrides.
struct LocalparamExpr {
  using Node = std::variant<cexpr::Literal, cexpr::Name, cexpr::Select, cexpr::BitNot, cexpr::LogicalNot, cexpr::Add,
                            cexpr::Sub, cexpr::Lt, cexpr::Le, cexpr::Gt, cexpr::Ge, cexpr::Eq, cexpr::Ne,
                            cexpr::BitAnd, cexpr::BitXor, cexpr::BitOr, cexpr::LogicalAnd, cexpr::LogicalOr,
                            cexpr::Conditional>;
  Node node;

  template <class T>
  const T* as() const {
    return std::get_if<T>(&node);
  }
};

// Binary constant operators, numbered as the constant operator services take them.
enum class ConstantBinaryOp : std::uint8_t { Add, Sub, Lt, Le, Gt, Ge, Eq, Ne, BitAnd, BitXor, BitOr, LogicalAnd, LogicalOr };

struct TargetRange {
  std::uint64_t msb = 0;
  std::uint64_t lsb = 0;
  bool operator==(const TargetRange&) const = default;
};
struct TargetIndexed {
  bool ascending = true;
  std::uint64_t base = 0;
  std::uint64_t width = 0;
  bool operator==(const TargetIndexed&) const = default;
};
struct TargetIdentIndex {
  std::string index;
  bool operator==(const TargetIdentIndex&) const = default;
};

struct TargetPartSelect {
  std::variant<TargetRange, TargetIndexed, TargetIdentIndex> select;
  bool operator==(const TargetPartSelect&) const = default;
  // The lowest bit and the number of bits the select covers, when known.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> resolved_start_width() const;
};

struct Target {
  std::string name;
  std::optional<std::uint64_t> bit;
  std::optional<TargetPartSelect> part;
  bool operator==(const Target&) const = default;
};

enum class PortDirection : std::uint8_t { Input, Output, Internal };

struct DeferredPackedWidth {
  std::string parameter;
  SourceLocation location;
};

// A port or signal; body declarations are Internal.
struct SignalDecl {
  std::string name;
  std::uint64_t width = 1;
  std::optional<DeferredPackedWidth> deferred_width;
  bool is_wire = true;
  PortDirection direction = PortDirection::Internal;
};
using PortDecl = SignalDecl;

enum class ConstantKind : std::uint8_t { Parameter, Localparam, GenerateConstant };
std::string_view constant_kind_word(ConstantKind kind);

struct ScalarConstantDecl {
  std::string name;
  std::uint64_t width = 1;
  LocalparamExpr initializer;
  ConstantKind kind = ConstantKind::Parameter;
};

struct SyncReset {
  std::string signal;
  bool inverted = false;
};
struct AsyncReset {
  std::string signal;
  bool active_low = false;
  bool value = false;
};
struct DriveContinuous {};
struct DriveCombinational {};
struct DriveRegister {
  std::string clock;
  std::optional<SyncReset> sync_reset;
  std::optional<std::string> enable;
  std::optional<AsyncReset> async_reset;
};
using DriveKind = std::variant<DriveContinuous, DriveCombinational, DriveRegister>;

struct Assignment {
  Target target;
  SourceLocation location;
  DriveKind drive;
  Expr value;
  bool has_deferred_divisor = false;
};

struct OverrideBit {
  bool value = false;
};
struct OverrideName {
  std::string name;
};
struct OverrideConstant {
  LocalparamExpr expr;
};
using NamedParameterOverrideValue = std::variant<OverrideBit, OverrideName, OverrideConstant>;

struct NamedParameterOverride {
  std::string name;
  NamedParameterOverrideValue value;
  SourceLocation location;
};

struct NamedPortConnection {
  std::string port;
  SourceLocation location;
  Expr connection;
  bool has_deferred_divisor = false;
};

struct ModuleInstance {
  std::string module_name;
  std::string instance_name;
  std::vector<NamedParameterOverride> parameters;
  std::vector<NamedPortConnection> connections;
  SourceLocation location;
};

struct GenerateConstruct;

struct GenItemGenerate {
  Box<GenerateConstruct> construct;
};
struct GenItemDeclarations {
  std::vector<SignalDecl> signals;
};
struct GenItemLocalparam {
  ScalarConstantDecl decl;
};
struct GenItemAssignments {
  std::vector<Assignment> assignments;
};
struct GenItemInstance {
  ModuleInstance instance;
};
using GenerateBodyItem =
    std::variant<GenItemGenerate, GenItemDeclarations, GenItemLocalparam, GenItemAssignments, GenItemInstance>;

struct GenerateBlock {
  std::vector<GenerateBodyItem> items;
  SourceLocation location;
  std::optional<std::string> label;
  std::uint64_t token_span = 0;
};

struct GenerateCaseArm {
  std::vector<LocalparamExpr> labels;
  GenerateBlock block;
  SourceLocation location;
  bool is_default = false;
};

struct GenerateIf {
  LocalparamExpr condition;
  GenerateBlock then_block;
  std::optional<GenerateBlock> else_block;
};
struct GenerateCase {
  LocalparamExpr selector;
  std::vector<GenerateCaseArm> arms;
};
struct GenerateFor {
  std::string genvar;
  LocalparamExpr init;
  LocalparamExpr condition;
  LocalparamExpr step;
  GenerateBlock body;
};
using GenerateConstructKind = std::variant<GenerateIf, GenerateCase, GenerateFor>;

struct GenerateConstruct {
  GenerateConstructKind kind;
  SourceLocation location;
  std::uint64_t ordinal = 0;
};

struct ModuleAst {
  std::string name;
  SourceLocation location;
  std::vector<PortDecl> ports;
  std::vector<SignalDecl> signals;
  std::vector<ScalarConstantDecl> parameters;
  std::vector<ScalarConstantDecl> localparams;
  std::vector<Assignment> assignments;
  std::vector<ModuleInstance> instances;
  std::vector<GenerateConstruct> generates;
  std::uint64_t token_span = 0;
};

}  // namespace quor_rtl_engine::synth
