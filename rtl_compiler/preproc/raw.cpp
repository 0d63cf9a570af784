#include "rtl_compiler/preproc/raw.hpp"

namespace quor_rtl_compiler::preproc::raw {

std::size_t ident_end(std::string_view text, std::size_t p) {
  if (p >= text.size() || !is_ident_start(text[p])) return p;
  ++p;
  while (p < text.size() && is_ident_cont(text[p])) ++p;
  return p;
}

namespace {
std::size_t skip_ws(std::string_view text, std::size_t p, bool lines) {
  const std::size_t n = text.size();
  while (p < n) {
    char c = text[p];
    if (c == ' ' || c == '\t' || c == '\r' || (lines && c == '\n')) {
      ++p;
    } else if (c == '/' && p + 1 < n && text[p + 1] == '*') {
      std::size_t close = text.find("*/", p + 2);
      if (close == std::string_view::npos) return n;
      p = close + 2;
    } else {
      break;
    }
  }
  return p;
}
}  // namespace

std::size_t skip_inline_ws(std::string_view text, std::size_t p) { return skip_ws(text, p, false); }
std::size_t skip_ws_lines(std::string_view text, std::size_t p) { return skip_ws(text, p, true); }

std::size_t string_end(std::string_view text, std::size_t open) {
  std::size_t q = open + 1;
  while (q < text.size()) {
    char c = text[q];
    if (c == '\\') {
      q += 2;
      continue;
    }
    if (c == '\n') return std::string_view::npos;
    if (c == '"') return q + 1;
    ++q;
  }
  return std::string_view::npos;
}

std::size_t string_or_quote_end(std::string_view text, std::size_t open) {
  const std::size_t q = string_end(text, open);
  return q != std::string_view::npos ? q : open + 1;
}

std::size_t logical_line_end(std::string_view text, std::size_t p) {
  const std::size_t n = text.size();
  while (p < n) {
    char c = text[p];
    if (c == '\n') return p;
    if (c == '"') {
      p = string_or_quote_end(text, p);
      continue;
    }
    if (c == '/' && p + 1 < n && text[p + 1] == '*') {
      std::size_t close = text.find("*/", p + 2);
      if (close == std::string_view::npos) return n;
      p = close + 2;
      continue;
    }
    if (c == '/' && p + 1 < n && text[p + 1] == '/') {
      std::size_t nl = text.find('\n', p + 2);
      if (nl == std::string_view::npos) return n;
      std::size_t body = nl - (p + 2);
      bool cont = (body >= 1 && text[nl - 1] == '\\') ||
                  (body >= 2 && text[nl - 1] == '\r' && text[nl - 2] == '\\');
      if (!cont) return nl;
      p = nl + 1;
      continue;
    }
    if (c == '\\') {
      if (p + 1 < n && text[p + 1] == '\n') {
        p += 2;
      } else if (p + 2 < n && text[p + 1] == '\r' && text[p + 2] == '\n') {
        p += 3;
      } else {
        ++p;
      }
      continue;
    }
    ++p;
  }
  return n;
}

std::optional<SplitArgs> split_args(std::string_view text, std::size_t open) {
  return split_args(text, open, nullptr);
}

std::optional<SplitArgs> split_args(std::string_view full, std::size_t open, std::uint64_t* budget) {
  // Scanning stops at the budget: the text is cut there, and a list that is
  // not closed before the cut is absent.
  std::string_view text = full;
  if (budget != nullptr && full.size() - std::min(full.size(), open) > *budget) {
    text = full.substr(0, open + static_cast<std::size_t>(*budget));
  }
  const std::size_t n = text.size();
  auto charge = [&](std::size_t scanned_to) {
    if (budget != nullptr) *budget -= std::min<std::uint64_t>(*budget, scanned_to - std::min(scanned_to, open));
  };
  auto absent = [&]() -> std::optional<SplitArgs> {
    charge(n);
    return std::nullopt;
  };
  std::size_t p = open + 1;
  if (p >= full.size()) return absent();
  SplitArgs out;
  // The three bracket kinds count alike, without matching, so a stray closer
  // can take the depth below 1 and the list then never closes.
  long long depth = 1;
  std::size_t arg_start = p;
  while (p < n) {
    char c = text[p];
    if (c == '"') {
      p = string_or_quote_end(text, p);
      continue;
    }
    if (c == '/' && p + 1 < n && text[p + 1] == '/') {
      std::size_t nl = text.find('\n', p + 2);
      if (nl == std::string_view::npos) return absent();
      p = nl;
      continue;
    }
    if (c == '/' && p + 1 < n && text[p + 1] == '*') {
      std::size_t close = text.find("*/", p + 2);
      if (close == std::string_view::npos) return absent();
      p = close + 2;
      continue;
    }
    if (c == '\\') {
      p += 2;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 1 && c == ')') {
        out.args.push_back(text.substr(arg_start, p - arg_start));
        out.end = p + 1;
        charge(p + 1);
        return out;
      }
      --depth;
    } else if (c == ',' && depth == 1) {
      out.args.push_back(text.substr(arg_start, p - arg_start));
      arg_start = p + 1;
    }
    ++p;
  }
  return absent();
}

}  // namespace quor_rtl_compiler::preproc::raw
