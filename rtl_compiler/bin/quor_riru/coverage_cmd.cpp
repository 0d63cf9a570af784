#include "rtl_compiler/bin/quor_riru/cli.hpp"
#include "rtl_compiler/coverage/text.hpp"

namespace quor_riru {

// Prints what the run did not analyse and why; the findings themselves do
// not change the status.
Outcome cmd_coverage(const Invocation& inv, Streams& s) {
  auto result = quor_rtl_compiler::check_files(inv.files, inv.options);
  if (!result) return std::unexpected(std::move(result.error().text));
  if (inv.format == Format::Json) {
    s.out += quor_rtl_compiler::coverage::envelope_json(result->coverage_envelope());
    s.out += '\n';
  } else {
    quor_rtl_compiler::coverage::StringTextOut page;
    // Writing into memory cannot fail; the flush below reports the output.
    (void)quor_rtl_compiler::coverage::write_text(page, result->coverage, result->diagnostics);
    s.out += page.out;
  }
  if (auto w = s.flush(); !w) return std::unexpected(std::move(w.error()));
  if (inv.timing) report_timing(*result, inv.files.size(), s);
  return 0;
}

}  // namespace quor_riru
