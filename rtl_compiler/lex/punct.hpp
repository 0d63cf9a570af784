#pragma once
// Operators and delimiters; a punctuator's code is its position here.
#include <cstdint>
#include <string_view>

namespace quor_rtl_compiler::lex {

enum class Punct : std::uint8_t {
  LParen, RParen, LBracket, RBracket, LBrace, RBrace, AttrOpen, AttrClose, Semi, Comma,
  Dot, DotStar, Colon, ColonColon, Question, At, AtAt, Hash, HashHash, HashMinusHash,
  HashEqHash, Dollar, Apostrophe, Backtick, Plus, Minus, Star, Slash, Percent, StarStar,
  Amp, Pipe, Caret, Tilde, TildeAmp, TildePipe, TildeCaret, CaretTilde, Shl, Shr,
  AShl, AShr, Lt, Gt, Le, Ge, EqEq, NotEq, CaseEq, CaseNotEq,
  WildEq, WildNotEq, Bang, AndAnd, OrOr, Arrow, Equivalence, Assign, PlusAssign, MinusAssign,
  StarAssign, SlashAssign, PercentAssign, AmpAssign, PipeAssign, CaretAssign, ShlAssign,
  ShrAssign, AShlAssign, AShrAssign, PlusPlus, MinusMinus, PlusColon, MinusColon, ColonAssign,
  ColonSlash, OverlapImplies, NonOverlapImplies, FatArrow, StarGt, ArrowArrow,
  Error,   // no punctuator matched
};

inline constexpr std::uint8_t kPunctCount = 81;

struct PunctMatch {
  Punct code = Punct::Error;
  std::uint32_t length = 0;
};

// The spelling of a code; "Error" for Punct::Error.
std::string_view punct_text(Punct p);
// Longest punctuator at the start of the text (code Error, length 0 if none).
PunctMatch punct_at(std::string_view text);

}  // namespace quor_rtl_compiler::lex
