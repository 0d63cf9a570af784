#pragma once
// The coverage report as a page for people: the same numbers as the
// envelope, one line per fact, with the rule table at the end.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "rtl_compiler/coverage/report.hpp"

namespace quor_rtl_compiler::coverage {

// Receives the page one finished line at a time (line feed included); the
// first failure ends the page and is handed back unchanged.
class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual std::expected<void, std::string> line(std::string_view text) = 0;
};

class StringTextOut final : public TextOut {
 public:
  std::string out;
  std::expected<void, std::string> line(std::string_view text) override {
    out += text;
    return {};
  }
};

std::expected<void, std::string> write_tally(TextOut& out, std::string_view name, const Tally& tally);
std::expected<void, std::string> write_text(TextOut& out, const CoverageReport& report,
                                            std::span<const diag::Diagnostic> diagnostics);

}  // namespace quor_rtl_compiler::coverage
