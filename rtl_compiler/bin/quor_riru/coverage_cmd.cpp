#include "base/io/io.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"
#include "rtl_compiler/coverage/text.hpp"

namespace quor_riru {

namespace {

// Each line of the page goes out as soon as it is complete.
class FdTextOut final : public quor_rtl_compiler::coverage::TextOut {
 public:
  explicit FdTextOut(int fd) : fd_(fd) {}
  std::expected<void, std::string> line(std::string_view text) override {
    auto w = quor_base::io::write_all(fd_, text);
    if (!w) return std::unexpected(w.error().text());
    return {};
  }

 private:
  int fd_;
};

}  // namespace

// Prints what the run did not analyse and why; the findings themselves do
// not change the status.
Outcome cmd_coverage(const Invocation& inv, Streams& s) {
  auto result = quor_rtl_compiler::check_files(inv.files, inv.options);
  if (!result) return std::unexpected(std::move(result.error().text));
  if (inv.format == Format::Json) {
    s.out += quor_rtl_compiler::coverage::envelope_json(result->coverage_envelope());
    s.out += '\n';
    if (auto w = s.flush(); !w) return std::unexpected(std::move(w.error()));
  } else {
    if (auto w = s.flush(); !w) return std::unexpected(std::move(w.error()));
    FdTextOut out(s.out_fd);
    if (auto w = quor_rtl_compiler::coverage::write_text(out, result->coverage, result->diagnostics); !w) {
      return std::unexpected("writing to stdout: " + w.error());
    }
  }
  if (inv.timing) report_timing(*result, inv.files.size(), s);
  return 0;
}

}  // namespace quor_riru
