#include "qj/qj_io/lef_semantics/model.hpp"

#include <algorithm>

namespace qj_io::lef_semantics {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Text order: unsigned bytes, a proper prefix first.
std::strong_ordering text_cmp(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

template <class T, class F>
std::strong_ordering list_cmp(const std::vector<T>& a, const std::vector<T>& b, F&& cmp) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = cmp(a[i], b[i]); c != 0) return c;
  }
  return a.size() <=> b.size();
}

}  // namespace

std::string LefSemanticError::display() const {
  switch (kind) {
    case LefSemanticErrorKind::Empty:
      return "LEF semantic input is empty";
    case LefSemanticErrorKind::TooLarge:
      return "LEF semantic input exceeds " + std::to_string(kMaxLefSemanticInputBytes) + " bytes";
    case LefSemanticErrorKind::Syntax:
      return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    case LefSemanticErrorKind::InvalidModel:
      return "invalid LEF semantic model: " + message;
    case LefSemanticErrorKind::Serialization:
      return "LEF semantic serialization failed: " + message;
    case LefSemanticErrorKind::ReparseMismatch:
      return "canonical LEF semantic reparse did not match the typed model";
    case LefSemanticErrorKind::ReadbackMismatch:
      return "canonical LEF independent readback did not match the typed model";
  }
  return message;
}

std::expected<std::string, std::string> normalize_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("must be a decimal"));
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
    if (text.empty()) return std::unexpected(std::string("must be a plain decimal"));
  }
  if (std::count(text.begin(), text.end(), '.') > 1) return std::unexpected(std::string("must be a plain decimal"));
  const std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (integer.empty() && fraction.empty()) return std::unexpected(std::string("must be a plain decimal"));
  if (!std::all_of(integer.begin(), integer.end(), is_digit) || !std::all_of(fraction.begin(), fraction.end(), is_digit))
    return std::unexpected(std::string("must be a plain decimal"));
  if (fraction.size() > kMaxDecimalFractionDigits)
    return std::unexpected("exceeds " + std::to_string(kMaxDecimalFractionDigits) + " fractional digits");
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  if (integer.empty()) integer = "0";
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // 10^15 has 16 digits; anything longer is out of range (and may not fit 64 bits).
  constexpr std::string_view kBound = "1000000000000000";
  if (integer.size() > kBound.size() || (integer.size() == kBound.size() && integer > kBound) ||
      (integer == kBound && !fraction.empty()))
    return std::unexpected(std::string("exceeds the bounded numeric range"));
  std::string out;
  if (negative && !(integer == "0" && fraction.empty())) out += '-';
  out += integer;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::strong_ordering decimal_cmp(std::string_view a, std::string_view b) {
  const bool na = !a.empty() && a[0] == '-';
  const bool nb = !b.empty() && b[0] == '-';
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  if (na) {
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  auto split = [](std::string_view s) {
    const std::size_t p = s.find('.');
    return std::pair{s.substr(0, p), p == std::string_view::npos ? std::string_view() : s.substr(p + 1)};
  };
  auto [ia, fa] = split(a);
  auto [ib, fb] = split(b);
  std::strong_ordering mag = std::strong_ordering::equal;
  if (ia.size() != ib.size()) {
    mag = ia.size() <=> ib.size();
  } else if (auto c = text_cmp(ia, ib); c != 0) {
    mag = c;
  } else {
    const std::size_t n = std::max(fa.size(), fb.size());
    for (std::size_t i = 0; i < n && mag == 0; ++i) {
      const char da = i < fa.size() ? fa[i] : '0';
      const char db = i < fb.size() ? fb[i] : '0';
      mag = da <=> db;
    }
  }
  if (!na) return mag;
  return mag == 0 ? mag : (mag < 0 ? std::strong_ordering::greater : std::strong_ordering::less);
}

std::strong_ordering rect_cmp(const LefRectV1& a, const LefRectV1& b) {
  if (auto c = text_cmp(a.x_min, b.x_min); c != 0) return c;
  if (auto c = text_cmp(a.y_min, b.y_min); c != 0) return c;
  if (auto c = text_cmp(a.x_max, b.x_max); c != 0) return c;
  return text_cmp(a.y_max, b.y_max);
}

std::strong_ordering geometry_cmp(const LefLayerGeometryV1& a, const LefLayerGeometryV1& b) {
  if (auto c = text_cmp(a.layer, b.layer); c != 0) return c;
  return list_cmp(a.rectangles, b.rectangles, rect_cmp);
}

std::strong_ordering geometry_list_cmp(const std::vector<LefLayerGeometryV1>& a,
                                       const std::vector<LefLayerGeometryV1>& b) {
  return list_cmp(a, b, geometry_cmp);
}

}  // namespace qj_io::lef_semantics
