#include "rtl_compiler/sem/class_text.hpp"

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_rtl_compiler::sem {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_letter(c) || is_digit(c) || c == '$' || c == '_'; }

// White space at byte i, and its length in bytes (0 when none).
std::size_t space_at(std::string_view s, std::size_t i) {
  const auto cp = quor_base::text::decode_utf8_at(s, i);
  return quor_base::unicode::is_white_space(cp.value) && cp.value != U'\uFFFD' ? cp.length : 0;
}

std::optional<ClassType> parse_nested(std::span<const std::string> tokens, std::size_t nesting);

TypeExpr segment_expr(std::span<const std::string> seg, std::size_t nesting) {
  if (auto c = parse_nested(seg, nesting + 1)) return TypeExpr::of_class(std::move(*c));
  return TypeExpr::of_text(canonical_tokens(seg));
}

std::optional<ClassType> parse_nested(std::span<const std::string> tokens, std::size_t nesting) {
  if (nesting > kMaxClassTypeNesting) return std::nullopt;
  if (tokens.empty() || !is_name(tokens[0])) return std::nullopt;
  ClassType out;
  out.path.push_back(tokens[0]);
  std::size_t p = 1;
  while (p < tokens.size()) {
    if (tokens[p] == "::") {
      if (p + 1 >= tokens.size() || !is_name(tokens[p + 1])) return std::nullopt;
      out.path.push_back(tokens[p + 1]);
      p += 2;
    } else if (tokens[p] == "#" && p + 1 < tokens.size() && tokens[p + 1] == "(") {
      const auto c = matching_close(tokens, p + 1);
      if (!c || *c + 1 != tokens.size()) return std::nullopt;
      for (const TokenTexts& seg : split_top_level(tokens.subspan(p + 2, *c - (p + 2)))) {
        if (seg.empty()) continue;
        out.args.push_back(segment_expr(seg, nesting));
      }
      return out;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Folds a length-framed text into a running hash, so that segment
// boundaries count.
std::uint64_t mix_text(std::uint64_t h, std::string_view t) {
  const std::uint64_t n = t.size();
  h = quor_base::hash::fnv1a64(std::string_view(reinterpret_cast<const char*>(&n), sizeof n), h);
  return quor_base::hash::fnv1a64(t, h);
}

std::uint64_t mix_word(std::uint64_t h, std::uint64_t w) {
  return quor_base::hash::fnv1a64(std::string_view(reinterpret_cast<const char*>(&w), sizeof w), h);
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

}  // namespace

TokenTexts lex_type_text(std::string_view s) {
  TokenTexts out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (const std::size_t w = space_at(s, i)) {
      i += w;
      continue;
    }
    const char c = s[i];
    std::size_t j = i + 1;
    if (c == '"') {
      while (j < s.size() && s[j] != '"') j += s[j] == '\\' && j + 1 < s.size() ? 2 : 1;
      if (j < s.size()) ++j;
    } else if (c == ':' && j < s.size() && s[j] == ':') {
      ++j;
    } else if (c == '\\') {
      while (j < s.size() && space_at(s, j) == 0) j += quor_base::text::decode_utf8_at(s, j).length;
    } else if (is_letter(c) || c == '$' || c == '_') {
      while (j < s.size() && is_ident_char(s[j])) ++j;
    } else if (is_digit(c)) {
      while (j < s.size() && (is_letter(s[j]) || is_digit(s[j]) || s[j] == '\'' || s[j] == '.' || s[j] == '_')) ++j;
    } else {
      j = i + quor_base::text::decode_utf8_at(s, i).length;
    }
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool is_name(std::string_view t) {
  if (t.empty()) return false;
  const char c = t[0];
  if (!(is_letter(c) || c == '_' || c == '$' || c == '\\')) return false;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (!is_ident_char(t[i])) return false;
  }
  return true;
}

std::string canonical_tokens(std::span<const std::string> tokens) {
  std::string out;
  bool first = true;
  for (const std::string& t : tokens) {
    if (!first) {
      const bool glued = (!out.empty() && (out.back() == '#' || out.back() == '(' || out.back() == '[' ||
                                           out.back() == '{' || out.back() == '.')) ||
                         ends_with(out, "::") || t == "::" || t == "," || t == ";" || t == ")" || t == "]" ||
                         t == "}" || t == "." || t == ":" || t == "#";
      if (!glued) out.push_back(' ');
    }
    first = false;
    out += t;
  }
  return out;
}

std::vector<TokenTexts> split_top_level(std::span<const std::string> tokens) {
  std::vector<TokenTexts> out(1);
  std::vector<char> stack;
  for (const std::string& t : tokens) {
    if (t.size() == 1) {
      const char c = t[0];
      if (c == '(' || c == '[' || c == '{') {
        stack.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
      } else if (c == ')' || c == ']' || c == '}') {
        if (!stack.empty() && stack.back() == c) stack.pop_back();
      } else if (c == ',' && stack.empty()) {
        out.emplace_back();
        continue;
      }
    }
    out.back().push_back(t);
  }
  return out;
}

std::optional<std::size_t> matching_close(std::span<const std::string> tokens, std::size_t start) {
  if (start >= tokens.size() || tokens[start] != "(") return std::nullopt;
  std::size_t depth = 1;
  for (std::size_t i = start + 1; i < tokens.size(); ++i) {
    if (tokens[i] == "(") {
      ++depth;
    } else if (tokens[i] == ")" && --depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<ClassType> parse_class_type_tokens(std::span<const std::string> tokens) {
  return parse_nested(tokens, 0);
}

TypeExpr TypeExpr::parse(std::string_view text) {
  const TokenTexts toks = lex_type_text(text);
  if (auto c = parse_class_type_tokens(toks)) return of_class(std::move(*c));
  return of_text(canonical_tokens(toks));
}

std::string ClassType::display() const {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i != 0) out += "::";
    out += path[i];
  }
  if (!args.empty()) {
    out += "#(";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i != 0) out += ",";
      out += args[i].display();
    }
    out += ")";
  }
  return out;
}

std::string TypeExpr::display() const { return is_class() ? cls.display() : text; }

std::uint64_t hash_value(const ClassType& c) {
  std::uint64_t h = mix_word(quor_base::hash::kFnvOffsetBasis, c.path.size());
  for (const std::string& s : c.path) h = mix_text(h, s);
  h = mix_word(h, c.args.size());
  for (const TypeExpr& a : c.args) h = mix_word(h, hash_value(a));
  return h;
}

std::uint64_t hash_value(const TypeExpr& e) {
  const std::uint64_t h = mix_word(quor_base::hash::kFnvOffsetBasis, static_cast<std::uint64_t>(e.kind));
  return e.is_class() ? mix_word(h, hash_value(e.cls)) : mix_text(h, e.text);
}

bool operator==(const ClassType& a, const ClassType& b) { return a.path == b.path && a.args == b.args; }

bool operator==(const TypeExpr& a, const TypeExpr& b) {
  if (a.kind != b.kind) return false;
  return a.is_class() ? a.cls == b.cls : a.text == b.text;
}

}  // namespace quor_rtl_compiler::sem
