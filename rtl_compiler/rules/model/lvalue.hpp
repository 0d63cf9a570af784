#pragma once
// What an assignment writes: a whole signal, part of one, or something the
// model cannot name.
#include <string>
#include <string_view>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model::lvalue {

struct LValue {
  enum class Kind : std::uint8_t { Whole, Part, Unresolved };
  Kind kind = Kind::Unresolved;
  std::string name;      // the first identifier of the target
  source::PSpan span;    // that identifier's span

  static LValue whole(std::string name, source::PSpan span) { return {Kind::Whole, std::move(name), span}; }
  static LValue part(std::string name, source::PSpan span) { return {Kind::Part, std::move(name), span}; }
  static LValue unresolved() { return {}; }

  bool is_whole() const { return kind == Kind::Whole; }
  bool is_part() const { return kind == Kind::Part; }
  bool is_unresolved() const { return kind == Kind::Unresolved; }
  friend bool operator==(const LValue&, const LValue&) = default;
};

// A select or member access names part of its signal; a plain name the whole.
LValue lvalue_of(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                 cst::NodeId node);

// The target of a continuous, blocking or non-blocking assignment.
LValue assign_target(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                     cst::NodeId node);

}  // namespace quor_rtl_compiler::rules::model::lvalue
