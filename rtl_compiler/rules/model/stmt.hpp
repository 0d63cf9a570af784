#pragma once
// What statements other than assignments write: calls of modelled tasks and
// functions, system tasks, increments. Either a set of written names, or the
// gap that says why it cannot be told.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/rules/model/lvalue.hpp"
#include "rtl_compiler/rules/model/subroutine.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model::stmt {

using coverage::Suppression;
using lvalue::LValue;
using subroutine::NameSet;
using subroutine::SubroutineIndex;

struct HeadToken {
  lex::TokenKind kind = lex::TokenKind::Eof;
  std::string_view text;
};

// Written names, or the first gap met.
struct CallEffects {
  NameSet names;
  std::optional<Suppression> gap;
  bool known() const { return !gap.has_value(); }
};

struct ExprStmtEffect {
  enum class Kind : std::uint8_t { NoEffect, Update, NotModelled, CallWrites, ControlFlow };
  Kind kind = Kind::NoEffect;
  LValue target;                    // Update
  std::optional<Suppression> gap;   // NotModelled
  NameSet names;                    // CallWrites
};

bool sys_function_is_pure(std::string_view name);
bool system_call_is_write_free(std::string_view name);

std::optional<HeadToken> head_token(const source::SourceMap& src, const lex::TokenStream& toks,
                                    const cst::Cst& tree, cst::NodeId node);

// The targets a call passes to the writable formals of `callee`, in formal
// order; none when the actuals cannot be matched or read.
std::optional<std::vector<std::pair<cst::NodeId, LValue>>> write_actual_lvalues(
    const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree, cst::NodeId call,
    const subroutine::Subroutine& callee);

CallEffects call_effects_in(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                            const SubroutineIndex& subs, cst::NodeId node);

ExprStmtEffect classify_expr_stmt(const source::SourceMap& src, const lex::TokenStream& toks,
                                  const cst::Cst& tree, const SubroutineIndex& subs, cst::NodeId stmt);

}  // namespace quor_rtl_compiler::rules::model::stmt
