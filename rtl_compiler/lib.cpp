#include "rtl_compiler/lib.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "base/text/text.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/parse/parser.hpp"
#include "rtl_compiler/rules/engine/unit.hpp"
#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/sem/pkg.hpp"

namespace quor_rtl_compiler {

using Clock = std::chrono::steady_clock;

std::expected<std::string, IoError> read_source_file(const std::string& path, std::uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(IoError{quor_base::os_error_text(errno)});
  auto r = quor_base::io::read_fd_bounded(fd, limit);
  ::close(fd);
  if (!r) {
    switch (r.error().fault) {
      case quor_base::io::ReadFault::Io: return std::unexpected(IoError{quor_base::os_error_text(r.error().os_error)});
      case quor_base::io::ReadFault::TooLarge:
        return std::unexpected(IoError{"file is larger than " + std::to_string(limit) + " bytes"});
      case quor_base::io::ReadFault::Allocation: return std::unexpected(IoError{"out of memory"});
    }
    return std::unexpected(IoError{"read failed"});
  }
  if (!quor_base::text::valid_utf8(*r)) return std::unexpected(IoError{std::string(kNotUtf8Text)});
  return std::move(*r);
}

Parsed parse_unit(source::SourceMap& map, source::FileId root, const preproc::PreprocOptions& options,
                  bool provenance, diag::DiagSink& sink, timing::StageTimings& timings) {
  source::UnitId unit = timing::time_into(timings.preproc, [&] {
    return provenance ? preproc::preprocess_with_provenance(map, root, options, sink)
                      : preproc::preprocess(map, root, options, sink);
  });
  lex::TokenStream tokens = timing::time_into(timings.lex, [&] { return lex::lex(map, unit, sink); });
  cst::Cst tree = timing::time_into(timings.parse, [&] { return parse::parse_tokens(map, tokens, sink); });
  return Parsed{std::move(tokens), std::move(tree), unit};
}

void sort_findings(std::vector<diag::Diagnostic>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const diag::Diagnostic& a, const diag::Diagnostic& b) {
    if (a.span.file != b.span.file) return a.span.file < b.span.file;
    if (a.span.start != b.span.start) return a.span.start < b.span.start;
    if (a.span.end != b.span.end) return a.span.end < b.span.end;
    return a.code < b.code;
  });
}

std::expected<CheckResult, IoError> check_files_impl(std::span<const std::string> paths, const CheckOptions& options,
                                                     bool provenance) {
  const Clock::time_point run_start = Clock::now();
  CheckResult result;
  diag::DiagSink sink;
  sink.min_confidence = options.min_confidence;
  timing::StageTimings& timings = result.timings;

  std::vector<Parsed> parsed;
  parsed.reserve(paths.size());
  for (const std::string& path : paths) {
    const Clock::time_point load_start = Clock::now();
    auto text = read_source_file(path, options.preproc.max_output_bytes);
    if (!text) return std::unexpected(std::move(text.error()));
    source::FileId file = result.source_map.upsert_file(path, std::move(*text));
    timings.load.add(Clock::now() - load_start);
    parsed.push_back(parse_unit(result.source_map, file, options.preproc, provenance, sink, timings));
  }

  // Packages first: every unit sees what the units of the run export.
  sem::PackageWorld world;
  timing::time_into(timings.packages, [&] {
    for (const Parsed& p : parsed) {
      if (!sem::pkg::declares_package(p.cst)) continue;
      const sem::SemModel m = sem::build_inner(result.source_map, p.tokens, p.cst, {}, world);
      sem::pkg::export_packages(m.view(result.source_map, p.tokens, p.cst), world);
    }
  });
  std::vector<rules::ctx::UnitRef> unit_refs;
  for (const Parsed& p : parsed) unit_refs.push_back({&result.source_map, &p.tokens, &p.cst});
  // The design index and the coverage report join here once they are part
  // of the library.
  for (const Parsed& p : parsed) {
    const sem::SemModel model =
        timing::time_into(timings.scopes, [&] { return sem::build_inner(result.source_map, p.tokens, p.cst, {}, world); });
    rules::engine::lint_unit(model.view(result.source_map, p.tokens, p.cst), p.unit, unit_refs, sink, timings);
  }
  for (const Parsed& p : parsed) result.units.push_back(p.unit);
  parsed.clear();

  sort_findings(sink.diagnostics);
  result.diagnostics = std::move(sink.diagnostics);
  result.withheld_unknown = sink.withheld_unknown;
  result.withheld_poisoned = sink.withheld_poisoned;
  timings.total = timing::since(run_start);
  return result;
}

std::expected<CheckResult, IoError> check_files(std::span<const std::string> paths, const CheckOptions& options) {
  return check_files_impl(paths, options, false);
}

diag::DiagnosticEnvelope CheckResult::envelope() const {
  return diag::envelope(source_map, diagnostics, withheld_unknown, withheld_poisoned);
}

bool CheckResult::has_errors() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const diag::Diagnostic& d) { return d.severity == diag::Severity::Error; });
}

}  // namespace quor_rtl_compiler
