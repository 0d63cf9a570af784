#pragma once
// The preprocessor: one root file of the source map, with its includes,
// conditionals and macro uses resolved, becomes one unit of the same map.
// It never fails: problems become findings and suppressed lines.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/preproc/cond.hpp"
#include "rtl_compiler/preproc/macros.hpp"
#include "rtl_compiler/preproc/out.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::preproc {

inline constexpr std::uint64_t kDefaultMaxOutputBytes = 67108864;
inline constexpr std::uint16_t kDefaultMaxMacroDepth = 64;
inline constexpr std::uint16_t kDefaultMaxIncludeDepth = 32;
// Include directives a unit may splice: a header included twice per level
// would otherwise double the work at each of the nesting levels.
inline constexpr std::uint32_t kMaxIncludesPerUnit = 1u << 17;

struct PreprocOptions {
  std::vector<std::string> include_dirs;   // searched in order
  std::vector<std::pair<std::string, std::optional<std::string>>> defines;
  // Once the unit is longer, no further directive or macro is processed. It
  // also bounds the size of a file read for an include.
  std::uint64_t max_output_bytes = kDefaultMaxOutputBytes;
  std::uint16_t max_macro_depth = kDefaultMaxMacroDepth;
  std::uint16_t max_include_depth = kDefaultMaxIncludeDepth;
};

struct BundleIncludeFailure {
  std::string includer_path;
  std::string name;
  friend bool operator==(const BundleIncludeFailure&, const BundleIncludeFailure&) = default;
};

struct PreprocRun {
  bool provenance = false;
  bool bundle = false;                                     // sources only from the map
  std::vector<BundleIncludeFailure>* bundle_failures = nullptr;
  std::optional<source::UnitId> refill;                    // re-fill this unit in place
};

source::UnitId preprocess_with_into(source::SourceMap& map, source::FileId root,
                                    const PreprocOptions& options, MacroTable& table,
                                    diag::DiagSink& sink, const PreprocRun& run);
source::UnitId preprocess(source::SourceMap& map, source::FileId root, const PreprocOptions& options,
                          diag::DiagSink& sink);
source::UnitId preprocess_with_provenance(source::SourceMap& map, source::FileId root,
                                          const PreprocOptions& options, diag::DiagSink& sink);
// One root of an in-memory bundle: includes resolve only among the map's own
// files, by logical path, and every include that finds nothing is appended to
// `failures` as well as reported. Each call starts with no macros but the
// predefined ones, so one root never sees another's definitions.
source::UnitId preprocess_bundle(source::SourceMap& map, source::FileId root, const PreprocOptions& options,
                                 diag::DiagSink& sink, std::vector<BundleIncludeFailure>& failures);
source::UnitId preprocess_bundle_with_provenance(source::SourceMap& map, source::FileId root,
                                                 const PreprocOptions& options, diag::DiagSink& sink,
                                                 std::vector<BundleIncludeFailure>& failures);

// The directive names whose whole logical line disappears, arguments and all.
bool is_ignored_directive(std::string_view name);

}  // namespace quor_rtl_compiler::preproc
