#pragma once
// The compiler over sources the caller already holds in memory: a set of
// named sources, the ones among them that start a translation unit, and
// optionally the top modules of the instance hierarchy. Nothing is read from
// the file system; an include reaches only another source of the same
// bundle. The run is the one of the file checker, with the hierarchy always
// built.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/lib.hpp"
#include "rtl_compiler/preproc/driver.hpp"
#include "rtl_compiler/semantic_snapshot/model.hpp"

namespace quor_rtl_compiler::bundle {

struct BundleSource {
  std::string path;  // the logical path as the caller spells it; names the file in findings
  std::string text;
};

struct SourceBundle {
  std::vector<BundleSource> sources;
  std::vector<std::string> roots;                 // logical paths, each naming a source
  std::optional<std::vector<std::string>> tops;   // absent: the hierarchy finds its tops
};

struct BundleError {
  // Declaration order is the order of detection.
  enum class Kind : std::uint8_t {
    MissingRoots,
    InvalidLogicalPath,
    DuplicateSource,
    DuplicateRoot,
    RootNotInBundle,
    UnresolvedInclude,
  };
  Kind kind = Kind::MissingRoots;
  // The path as supplied (InvalidLogicalPath) or its logical key (the
  // duplicate and missing-root kinds).
  std::string path;
  // UnresolvedInclude: the including source's logical key and the name as
  // spelled in the directive.
  preproc::BundleIncludeFailure include;

  std::string display() const;
  friend bool operator==(const BundleError&, const BundleError&) = default;
};

// Refuses an absolute path, one that starts with "/" or "\", and one with a
// drive prefix ("C:"); any other path passes, the empty one included.
[[nodiscard]] std::expected<void, BundleError> reject_rooted_or_prefixed(std::string_view path);
// The normalised form that compares, deduplicates and orders sources and
// roots; a path that does not normalise, or normalises to nothing, is refused.
[[nodiscard]] std::expected<std::string, BundleError> logical_key(std::string_view path);

[[nodiscard]] std::expected<CheckResult, BundleError> check_bundle(const SourceBundle& bundle,
                                                                  const CheckOptions& options);
// The same check with macro-expansion provenance recorded, so that spans of
// the result lower to their expansion traces.
[[nodiscard]] std::expected<CheckResult, BundleError> check_bundle_with_preprocess_provenance(
    const SourceBundle& bundle, const CheckOptions& options);

// A bundle check with provenance that also hands back the run's semantic
// snapshot.
struct BundleSemanticResult {
  CheckResult result;
  semantic_snapshot::SemanticSnapshot snapshot;
};
[[nodiscard]] std::expected<BundleSemanticResult, BundleError> check_bundle_with_semantic_snapshot(
    const SourceBundle& bundle, const CheckOptions& options);

}  // namespace quor_rtl_compiler::bundle
