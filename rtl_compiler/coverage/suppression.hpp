// One gap of the analysis: why something was not analysed. Producers all over
// the compiler library (generate elaboration, instance resolution, the lint
// model, the rules, coverage collection) attach these to what they concern.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quor_json {
class Writer;
}

namespace quor_rtl_compiler::coverage {

struct Suppression {
  std::string reason;                 // a reason code such as "generate-not-unrolled"
  std::optional<std::string> detail;  // what exactly was not modelled, when known

  static Suppression plain(std::string_view reason) { return Suppression{std::string(reason), std::nullopt}; }
  static Suppression with_detail(std::string_view reason, std::string detail) {
    return Suppression{std::string(reason), std::move(detail)};
  }

  // Equal when reason and detail (presence and text) are equal; ordered by
  // reason, then an absent detail before any present one, then detail bytes.
  friend bool operator==(const Suppression&, const Suppression&) = default;
  friend std::strong_ordering operator<=>(const Suppression& a, const Suppression& b) {
    if (auto c = a.reason.compare(b.reason); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    if (a.detail.has_value() != b.detail.has_value())
      return a.detail.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (!a.detail) return std::strong_ordering::equal;
    auto c = a.detail->compare(*b.detail);
    return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }
};

// {"reason": ...} with "detail" only when present.
void write_json(quor_json::Writer& w, const Suppression& s);

}  // namespace quor_rtl_compiler::coverage
