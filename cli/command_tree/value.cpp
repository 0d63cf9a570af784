#include "cli/command_tree/value.hpp"

#include <algorithm>
#include <vector>

#include "base/text/text.hpp"

namespace quor_cli::command_tree {

const TypeTag kFlag{"bool"};
const TypeTag kText{"String"};
const TypeTag kPath{"PathBuf"};
const TypeTag kU8{"u8"};
const TypeTag kU16{"u16"};
const TypeTag kU32{"u32"};
const TypeTag kU64{"u64"};
const TypeTag kPositive{"NonZeroU64"};
const TypeTag kF64{"f64"};

namespace {

constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";
constexpr std::string_view kZero = "number would be zero for non-zero type";

const TypeTag* unsigned_tag(std::uint8_t width) {
  switch (width) {
    case 8: return &kU8;
    case 16: return &kU16;
    case 32: return &kU32;
    default: return &kU64;
  }
}

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + n > s.size()) n = 1;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

}  // namespace

ValueParser flag_parser() {
  ValueParser p;
  p.kind = ValueParser::Kind::Flag;
  p.tag = &kFlag;
  return p;
}

ValueParser text() { return ValueParser{}; }

ValueParser path() {
  ValueParser p;
  p.kind = ValueParser::Kind::Path;
  p.tag = &kPath;
  return p;
}

ValueParser unsigned_in(std::uint8_t width, std::uint64_t min, std::uint64_t max) {
  ValueParser p;
  p.kind = ValueParser::Kind::Unsigned;
  p.tag = unsigned_tag(width);
  p.width = width;
  p.min = min;
  p.max = max;
  return p;
}

ValueParser positive_u64() {
  ValueParser p;
  p.kind = ValueParser::Kind::Positive;
  p.tag = &kPositive;
  return p;
}

ValueParser custom(const TypeTag& tag, CustomCheck check) {
  ValueParser p;
  p.kind = ValueParser::Kind::Custom;
  p.tag = &tag;
  p.check = check;
  return p;
}

std::expected<std::int64_t, std::string> parse_i64(std::string_view s) {
  if (s.empty()) return std::unexpected(std::string(kEmptyInteger));
  bool negative = false;
  std::size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::unexpected(std::string(kInvalidDigit));
  // Accumulate towards the sign so the smallest value is reachable.
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return std::unexpected(std::string(kInvalidDigit));
    int d = c - '0';
    if (__builtin_mul_overflow(v, 10, &v) ||
        (negative ? __builtin_sub_overflow(v, d, &v) : __builtin_add_overflow(v, d, &v))) {
      // Digits are read left to right; the first failure is the one reported.
      return std::unexpected(std::string(negative ? kTooSmall : kTooLarge));
    }
  }
  return v;
}

std::expected<std::uint64_t, std::string> parse_u64(std::string_view s) {
  if (s.empty()) return std::unexpected(std::string(kEmptyInteger));
  std::size_t i = s[0] == '+' ? 1 : 0;
  if (i == s.size()) return std::unexpected(std::string(kInvalidDigit));
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return std::unexpected(std::string(kInvalidDigit));
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v)) {
      return std::unexpected(std::string(kTooLarge));
    }
  }
  return v;
}

std::expected<Value, ValueRejection> run_parser(const ValueParser& p, std::string_view raw) {
  using K = ValueParser::Kind;
  auto reason = [](std::string r) { return std::unexpected(ValueRejection{ValueRejection::Kind::Reason, std::move(r)}); };
  if (!quor_base::text::valid_utf8(raw) && p.kind != K::Path)
    return std::unexpected(ValueRejection{ValueRejection::Kind::NotUtf8, {}});
  switch (p.kind) {
    case K::Flag:
      return Value{p.tag, true};
    case K::Text:
      return Value{p.tag, std::string(raw)};
    case K::Path:
      if (raw.empty()) return std::unexpected(ValueRejection{ValueRejection::Kind::Empty, {}});
      return Value{p.tag, std::string(raw)};
    case K::Unsigned: {
      std::uint64_t v = 0;
      if (p.width == 64) {
        auto n = parse_u64(raw);
        if (!n) return reason(std::move(n).error());
        v = *n;
        if (v < p.min || v > p.max)
          return reason(std::to_string(v) + " is not in " + std::to_string(p.min) + "..=" + std::to_string(p.max));
      } else {
        auto n = parse_i64(raw);
        if (!n) return reason(std::move(n).error());
        if (*n < 0 || static_cast<std::uint64_t>(*n) < p.min || static_cast<std::uint64_t>(*n) > p.max)
          return reason(std::to_string(*n) + " is not in " + std::to_string(p.min) + "..=" + std::to_string(p.max));
        v = static_cast<std::uint64_t>(*n);
      }
      return Value{p.tag, v};
    }
    case K::Positive: {
      auto n = parse_u64(raw);
      if (!n) return reason(std::move(n).error());
      if (*n == 0) return reason(std::string(kZero));
      return Value{p.tag, *n};
    }
    case K::Words: {
      for (std::size_t i = 0; i < p.words.size(); ++i)
        if (p.words[i] == raw) return Value{p.tag, static_cast<std::uint64_t>(i)};
      return std::unexpected(ValueRejection{raw.empty() ? ValueRejection::Kind::Empty : ValueRejection::Kind::InvalidWord, {}});
    }
    case K::Custom: {
      auto v = p.check(raw);
      if (!v) return reason(std::move(v).error());
      return std::move(*v);
    }
  }
  return reason("unreachable parser kind");
}

double jaro(std::string_view a_text, std::string_view b_text) {
  auto a = code_points(a_text);
  auto b = code_points(b_text);
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  std::size_t longest = std::max(a.size(), b.size());
  std::size_t window = longest / 2 > 0 ? longest / 2 - 1 : 0;
  std::vector<bool> a_hit(a.size()), b_hit(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::size_t lo = i > window ? i - window : 0;
    std::size_t hi = std::min(b.size(), i + window + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      if (b_hit[j] || a[i] != b[j]) continue;
      a_hit[i] = b_hit[j] = true;
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0.0;
  std::size_t transpositions = 0;
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_hit[i]) continue;
    while (!b_hit[j]) ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  double m = static_cast<double>(matches);
  double t = static_cast<double>(transpositions) / 2.0;
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) + (m - t) / m) / 3.0;
}

std::vector<std::string_view> similar(std::string_view typed, std::span<const std::string_view> candidates) {
  std::vector<std::pair<double, std::string_view>> kept;
  for (auto c : candidates) {
    double s = jaro(typed, c);
    if (s > 0.7) kept.emplace_back(s, c);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string_view> out;
  for (auto& k : kept) out.push_back(k.second);
  return out;
}

}  // namespace quor_cli::command_tree
