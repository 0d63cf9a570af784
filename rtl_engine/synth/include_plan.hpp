#pragma once
// Source bundle identity, the include plan and the include dependency ledger.
// Includes resolve purely as text against the bundle's own logical paths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "rtl_engine/synth/error.hpp"
#include "rtl_engine/synth/token.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxBundleSources = 4096;
inline constexpr std::uint64_t kMaxSourceBytes = 67108864;
inline constexpr std::uint64_t kMaxBundleBytes = 268435456;
inline constexpr std::uint64_t kMaxIncludesPerSource = 4096;
inline constexpr std::uint64_t kMaxBundleIncludes = 4096;
inline constexpr std::uint64_t kMaxIncludeExpansions = 4096;
inline constexpr std::uint64_t kMaxIncludeDepth = 64;
inline constexpr std::uint64_t kMaxBundleTokens = 4194304;
inline constexpr std::uint64_t kMaxExpandedTokens = 4194304;
inline constexpr std::string_view kIncludeLedgerSchema = "rtl-synth-include-dependency-ledger-0";

struct SvSource {
  std::string path;
  std::string text;
};

struct ScannedIncludeDirective {
  std::string operand;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

struct ResolvedIncludeDirective {
  std::string resolved_path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::size_t included = 0;
};

struct SynthIncludeSourceIdentityV0 {
  std::string logical_path;
  std::string content_sha256;
  bool operator==(const SynthIncludeSourceIdentityV0&) const = default;
};

struct SynthIncludeDependencyV0 {
  std::string including_path;
  std::string including_content_sha256;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string included_path;
  std::string included_content_sha256;
  bool operator==(const SynthIncludeDependencyV0&) const = default;
};

struct SynthIncludeDependencyLedgerV0 {
  std::string schema{kIncludeLedgerSchema};
  std::vector<SynthIncludeSourceIdentityV0> roots;
  std::vector<SynthIncludeDependencyV0> dependencies;
  bool operator==(const SynthIncludeDependencyLedgerV0&) const = default;
};

}  // namespace quor_rtl_engine::synth

// JSON forms: keys in declaration order; readers also take the array form.
template <>
struct quor_json::Describe<quor_rtl_engine::synth::SynthIncludeSourceIdentityV0> {
  using T = quor_rtl_engine::synth::SynthIncludeSourceIdentityV0;
  static constexpr auto json = record<T>("SynthIncludeSourceIdentityV0", field<&T::logical_path>("logical_path"),
                                         field<&T::content_sha256>("content_sha256"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::synth::SynthIncludeDependencyV0> {
  using T = quor_rtl_engine::synth::SynthIncludeDependencyV0;
  static constexpr auto json =
      record<T>("SynthIncludeDependencyV0", field<&T::including_path>("including_path"),
                field<&T::including_content_sha256>("including_content_sha256"), field<&T::line>("line"),
                field<&T::column>("column"), field<&T::included_path>("included_path"),
                field<&T::included_content_sha256>("included_content_sha256"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::synth::SynthIncludeDependencyLedgerV0> {
  using T = quor_rtl_engine::synth::SynthIncludeDependencyLedgerV0;
  static constexpr auto json = record<T>("SynthIncludeDependencyLedgerV0", field<&T::schema>("schema"),
                                         field<&T::roots>("roots"), field<&T::dependencies>("dependencies"));
};

namespace quor_rtl_engine::synth {

// Compact (no whitespace) and two-space indented JSON, keys in declaration order.
std::string ledger_compact_json(const SynthIncludeDependencyLedgerV0& ledger);
std::string ledger_indented_json(const SynthIncludeDependencyLedgerV0& ledger);

// One expanded token stream: the root's logical path and its tokens.
struct TokenStream {
  std::string root_path;
  TokenList tokens;
};

struct IncludePlan {
  std::vector<std::size_t> order;
  std::vector<std::size_t> roots;
  std::vector<std::vector<ResolvedIncludeDirective>> includes;
  std::optional<SynthIncludeDependencyLedgerV0> ledger;

  static SynthResult<IncludePlan> build(const std::vector<SvSource>& sources);
  static SynthResult<std::vector<TokenStream>> expanded_token_streams(const IncludePlan& plan,
                                                                      const std::vector<SvSource>& sources);
  // Indices 0..n-1 stably sorted by the sources' logical paths, byte-wise.
  static std::vector<std::size_t> sort_sources_by_path(const std::vector<SvSource>& sources);
};

SynthStatus validate_synth_top(std::string_view top);
SynthResult<std::string> source_bundle_sha256(const std::vector<SvSource>& sources);
std::string input_sha256_with_include_ledger(const std::string& bundle_sha256,
                                             const std::optional<SynthIncludeDependencyLedgerV0>& ledger);
bool is_normalized_relative_path(std::string_view path);
// The include directives of one source, in text order.
SynthResult<std::vector<ScannedIncludeDirective>> scan_include_directives(const SvSource& source);

}  // namespace quor_rtl_engine::synth
