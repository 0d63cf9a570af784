#include "rtl_compiler/bundle/bundle.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "base/store/store.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/parse/parser.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::bundle {

namespace {

using Clock = std::chrono::steady_clock;

BundleError error(BundleError::Kind kind, std::string path) { return BundleError{kind, std::move(path), {}}; }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Keys order component by component, a proper prefix first (a/b before
// a-b); the component key of the source map joins components with a byte
// below every other, which gives exactly that order as plain byte order.
using OrderKey = std::string;

struct Keyed {
  std::string key;     // the normalised logical path
  std::size_t index;   // position in the caller's list
};

}  // namespace

std::string BundleError::display() const {
  switch (kind) {
    case Kind::MissingRoots: return "an in-memory source bundle needs at least one translation-unit root";
    case Kind::InvalidLogicalPath: return "invalid logical source path: " + path;
    case Kind::DuplicateSource: return "logical source path was supplied twice: " + path;
    case Kind::DuplicateRoot: return "translation-unit root was supplied twice: " + path;
    case Kind::RootNotInBundle: return "translation-unit root is not present in the source bundle: " + path;
    case Kind::UnresolvedInclude:
      return "in-memory include " + quor_base::store::quote_debug(include.name) + " from " + include.includer_path +
             " could not be resolved";
  }
  return {};
}

std::expected<void, BundleError> reject_rooted_or_prefixed(std::string_view path) {
  const bool rooted = !path.empty() && (path.front() == '/' || path.front() == '\\');
  const bool drive = path.size() >= 2 && ascii_letter(path[0]) && path[1] == ':';
  if (rooted || drive) return std::unexpected(error(BundleError::Kind::InvalidLogicalPath, std::string(path)));
  return {};
}

std::expected<std::string, BundleError> logical_key(std::string_view path) {
  if (auto r = reject_rooted_or_prefixed(path); !r) return std::unexpected(std::move(r.error()));
  std::optional<std::string> key = source::normalize_logical_path(path);
  if (!key || key->empty()) return std::unexpected(error(BundleError::Kind::InvalidLogicalPath, std::string(path)));
  return std::move(*key);
}

namespace {

// With a snapshot given, the run also materialises the semantic snapshot
// into it.
std::expected<CheckResult, BundleError> check_bundle_impl(const SourceBundle& bundle, const CheckOptions& options,
                                                          bool provenance,
                                                          semantic_snapshot::SemanticSnapshot* snapshot) {
  const Clock::time_point run_start = Clock::now();
  if (bundle.roots.empty()) return std::unexpected(error(BundleError::Kind::MissingRoots, {}));

  std::map<OrderKey, Keyed> sources;
  for (std::size_t i = 0; i < bundle.sources.size(); ++i) {
    auto key = logical_key(bundle.sources[i].path);
    if (!key) return std::unexpected(std::move(key.error()));
    OrderKey order = source::path_key(*key);
    if (sources.contains(order)) return std::unexpected(error(BundleError::Kind::DuplicateSource, std::move(*key)));
    sources.emplace(std::move(order), Keyed{std::move(*key), i});
  }
  std::map<OrderKey, std::string> roots;
  for (const std::string& root : bundle.roots) {
    auto key = logical_key(root);
    if (!key) return std::unexpected(std::move(key.error()));
    OrderKey order = source::path_key(*key);
    if (roots.contains(order)) return std::unexpected(error(BundleError::Kind::DuplicateRoot, std::move(*key)));
    if (!sources.contains(order)) return std::unexpected(error(BundleError::Kind::RootNotInBundle, std::move(*key)));
    roots.emplace(std::move(order), std::move(*key));
  }
  // A directory that normalises to nothing ("." alone) is the bundle's top
  // level; unlike a source name it is not refused for that.
  for (const std::string& dir : options.preproc.include_dirs) {
    if (auto r = reject_rooted_or_prefixed(dir); !r) return std::unexpected(std::move(r.error()));
    if (dir.empty() || !source::normalize_logical_path(dir)) {
      return std::unexpected(error(BundleError::Kind::InvalidLogicalPath, dir));
    }
  }

  CheckResult result;
  timing::StageTimings& timings = result.timings;
  std::map<OrderKey, source::FileId> files;
  timing::time_into(timings.load, [&] {
    for (const auto& [order, s] : sources) {
      const BundleSource& src = bundle.sources[s.index];
      files.emplace(order, result.source_map.add_file(src.path, src.text));
    }
  });

  diag::DiagSink sink;
  sink.min_confidence = options.min_confidence;
  std::vector<Parsed> parsed;
  parsed.reserve(roots.size());
  for (const auto& [order, key] : roots) {
    std::vector<preproc::BundleIncludeFailure> failures;
    const source::FileId file = files.at(order);
    const source::UnitId unit = timing::time_into(timings.preproc, [&] {
      return provenance ? preproc::preprocess_bundle_with_provenance(result.source_map, file, options.preproc, sink,
                                                                     failures)
                        : preproc::preprocess_bundle(result.source_map, file, options.preproc, sink, failures);
    });
    if (!failures.empty()) {
      // The directive's file is named by its logical key, however the caller
      // spelled it.
      preproc::BundleIncludeFailure first = std::move(failures.front());
      if (auto k = source::normalize_logical_path(first.includer_path)) first.includer_path = std::move(*k);
      BundleError e = error(BundleError::Kind::UnresolvedInclude, {});
      e.include = std::move(first);
      return std::unexpected(std::move(e));
    }
    lex::TokenStream tokens = timing::time_into(timings.lex, [&] { return lex::lex(result.source_map, unit, sink); });
    cst::Cst tree =
        timing::time_into(timings.parse, [&] { return parse::parse_tokens(result.source_map, tokens, sink); });
    parsed.push_back(Parsed{std::move(tokens), std::move(tree), unit});
  }

  const HierarchyRequest hierarchy = bundle.tops ? HierarchyRequest{HierarchyRequest::Kind::NamedTops, *bundle.tops}
                                                 : HierarchyRequest{HierarchyRequest::Kind::All, {}};
  finish_check(result, std::move(parsed), sink, hierarchy, snapshot, run_start);
  return result;
}

}  // namespace

std::expected<CheckResult, BundleError> check_bundle(const SourceBundle& bundle, const CheckOptions& options) {
  return check_bundle_impl(bundle, options, false, nullptr);
}

std::expected<CheckResult, BundleError> check_bundle_with_preprocess_provenance(const SourceBundle& bundle,
                                                                               const CheckOptions& options) {
  return check_bundle_impl(bundle, options, true, nullptr);
}

std::expected<BundleSemanticResult, BundleError> check_bundle_with_semantic_snapshot(const SourceBundle& bundle,
                                                                                    const CheckOptions& options) {
  BundleSemanticResult out;
  auto result = check_bundle_impl(bundle, options, true, &out.snapshot);
  if (!result) return std::unexpected(std::move(result.error()));
  out.result = std::move(*result);
  return out;
}

}  // namespace quor_rtl_compiler::bundle
