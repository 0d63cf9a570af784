#include "rtl_compiler/lex/punct.hpp"

#include <array>

namespace quor_rtl_compiler::lex {
namespace {

constexpr std::array<std::string_view, 82> kSpellings{
    "(",  ")",  "[",   "]",   "{",   "}",   "(*",  "*)",  ";",   ",",   ".",   ".*",  ":",  "::",
    "?",  "@",  "@@",  "#",   "##",  "#-#", "#=#", "$",   "'",   "`",   "+",   "-",   "*",  "/",
    "%",  "**", "&",   "|",   "^",   "~",   "~&",  "~|",  "~^",  "^~",  "<<",  ">>",  "<<<", ">>>",
    "<",  ">",  "<=",  ">=",  "==",  "!=",  "===", "!==", "==?", "!=?", "!",   "&&",  "||", "->",
    "<->", "=", "+=",  "-=",  "*=",  "/=",  "%=",  "&=",  "|=",  "^=",  "<<=", ">>=", "<<<=",
    ">>>=", "++", "--", "+:",  "-:",  ":=",  ":/",  "|->", "|=>", "=>",  "*>",  "->>", "Error"};
static_assert(static_cast<std::size_t>(Punct::Error) == 81);

using P = Punct;
struct Candidate {
  std::string_view text;
  Punct code;
};

// Longer spellings first, so the first prefix match is the longest.
constexpr Candidate kBang[] = {{"!==", P::CaseNotEq}, {"!=?", P::WildNotEq}, {"!=", P::NotEq}, {"!", P::Bang}};
constexpr Candidate kHash[] = {{"#-#", P::HashMinusHash}, {"#=#", P::HashEqHash}, {"##", P::HashHash}, {"#", P::Hash}};
constexpr Candidate kPercent[] = {{"%=", P::PercentAssign}, {"%", P::Percent}};
constexpr Candidate kAmp[] = {{"&&", P::AndAnd}, {"&=", P::AmpAssign}, {"&", P::Amp}};
constexpr Candidate kLParen[] = {{"(*", P::AttrOpen}, {"(", P::LParen}};
constexpr Candidate kStar[] = {{"*)", P::AttrClose}, {"**", P::StarStar}, {"*=", P::StarAssign}, {"*>", P::StarGt}, {"*", P::Star}};
constexpr Candidate kPlus[] = {{"+=", P::PlusAssign}, {"++", P::PlusPlus}, {"+:", P::PlusColon}, {"+", P::Plus}};
constexpr Candidate kMinus[] = {{"->>", P::ArrowArrow}, {"->", P::Arrow}, {"-=", P::MinusAssign}, {"--", P::MinusMinus}, {"-:", P::MinusColon}, {"-", P::Minus}};
constexpr Candidate kDot[] = {{".*", P::DotStar}, {".", P::Dot}};
constexpr Candidate kSlash[] = {{"/=", P::SlashAssign}, {"/", P::Slash}};
constexpr Candidate kColon[] = {{"::", P::ColonColon}, {":=", P::ColonAssign}, {":/", P::ColonSlash}, {":", P::Colon}};
constexpr Candidate kLt[] = {{"<<<=", P::AShlAssign}, {"<<<", P::AShl}, {"<<=", P::ShlAssign}, {"<->", P::Equivalence}, {"<<", P::Shl}, {"<=", P::Le}, {"<", P::Lt}};
constexpr Candidate kEq[] = {{"===", P::CaseEq}, {"==?", P::WildEq}, {"==", P::EqEq}, {"=>", P::FatArrow}, {"=", P::Assign}};
constexpr Candidate kGt[] = {{">>>=", P::AShrAssign}, {">>>", P::AShr}, {">>=", P::ShrAssign}, {">>", P::Shr}, {">=", P::Ge}, {">", P::Gt}};
constexpr Candidate kAt[] = {{"@@", P::AtAt}, {"@", P::At}};
constexpr Candidate kCaret[] = {{"^~", P::CaretTilde}, {"^=", P::CaretAssign}, {"^", P::Caret}};
constexpr Candidate kPipe[] = {{"|->", P::OverlapImplies}, {"|=>", P::NonOverlapImplies}, {"||", P::OrOr}, {"|=", P::PipeAssign}, {"|", P::Pipe}};
constexpr Candidate kTilde[] = {{"~&", P::TildeAmp}, {"~|", P::TildePipe}, {"~^", P::TildeCaret}, {"~", P::Tilde}};

template <std::size_t N>
PunctMatch first_prefix(std::string_view text, const Candidate (&list)[N]) {
  for (const Candidate& c : list) {
    if (text.starts_with(c.text)) return {c.code, static_cast<std::uint32_t>(c.text.size())};
  }
  return {};
}

PunctMatch one(Punct p) { return {p, 1}; }

}  // namespace

std::string_view punct_text(Punct p) {
  auto i = static_cast<std::size_t>(p);
  return i < kSpellings.size() ? kSpellings[i] : kSpellings.back();
}

PunctMatch punct_at(std::string_view text) {
  if (text.empty()) return {};
  switch (text[0]) {
    case '!': return first_prefix(text, kBang);
    case '#': return first_prefix(text, kHash);
    case '$': return one(P::Dollar);
    case '%': return first_prefix(text, kPercent);
    case '&': return first_prefix(text, kAmp);
    case '\'': return one(P::Apostrophe);
    case '(':
      // "(*)" is a parenthesis around a star, not an attribute opener.
      if (text.starts_with("(*)")) return one(P::LParen);
      return first_prefix(text, kLParen);
    case ')': return one(P::RParen);
    case '*': return first_prefix(text, kStar);
    case '+': return first_prefix(text, kPlus);
    case ',': return one(P::Comma);
    case '-': return first_prefix(text, kMinus);
    case '.': return first_prefix(text, kDot);
    case '/': return first_prefix(text, kSlash);
    case ':':
      // A comment right after a colon is not ":/".
      if (text.starts_with(":/*") || text.starts_with("://")) return one(P::Colon);
      return first_prefix(text, kColon);
    case ';': return one(P::Semi);
    case '<': return first_prefix(text, kLt);
    case '=': return first_prefix(text, kEq);
    case '>': return first_prefix(text, kGt);
    case '?': return one(P::Question);
    case '@': return first_prefix(text, kAt);
    case '[': return one(P::LBracket);
    case ']': return one(P::RBracket);
    case '^': return first_prefix(text, kCaret);
    case '`': return one(P::Backtick);
    case '{': return one(P::LBrace);
    case '|': return first_prefix(text, kPipe);
    case '}': return one(P::RBrace);
    case '~': return first_prefix(text, kTilde);
    default: return {};
  }
}

}  // namespace quor_rtl_compiler::lex
