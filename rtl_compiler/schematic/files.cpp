#include <algorithm>

#include "rtl_compiler/lib.hpp"
#include "rtl_compiler/schematic/build.hpp"

namespace quor_rtl_compiler {

std::expected<schematic::SchematicDocument, IoError> schematic_files(std::span<const std::string> paths,
                                                                     const CheckOptions& options,
                                                                     const std::optional<std::string>& top) {
  if (paths.empty()) return std::unexpected(IoError{"schematic extraction needs at least one translation-unit root"});
  source::SourceMap map;
  diag::DiagSink sink;
  sink.min_confidence = options.min_confidence;
  timing::StageTimings timings;
  std::vector<Parsed> parsed;
  parsed.reserve(paths.size());
  for (const std::string& path : paths) {
    auto text = read_source_file(path, options.preproc.max_output_bytes);
    if (!text) return std::unexpected(std::move(text.error()));
    const source::FileId file = map.upsert_file(path, std::move(*text));
    parsed.push_back(parse_unit(map, file, options.preproc, false, sink, timings));
  }
  Sems sems = build_sems(map, std::move(parsed), timings);
  const bool has_errors = std::any_of(sink.diagnostics.begin(), sink.diagnostics.end(), [](const diag::Diagnostic& d) {
    return d.severity == diag::Severity::Error;
  });
  return schematic::build(map, sems.units, sems.packages, sems.interfaces, top, has_errors);
}

}  // namespace quor_rtl_compiler
