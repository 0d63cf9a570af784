#pragma once
// The headline summary of a committed physical implementation output set,
// and the reader of a stored command result for `artifact store`.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/output_set_manifest.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kReadbackSummarySchema = "tessavirn.physical.local-readback-summary.v0";

struct PhysicalLocalReadbackSummaryV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  std::string run_kind;
  std::string layout_producer_id;
  std::string layout_producer_version;
  std::string numeric_policy_id;
  std::string layout_sha256;
  std::string geometry_sha256;
  std::string connectivity_sha256;
  std::uint32_t stage_count = 0;
  std::uint32_t capability_count = 0;
  std::uint32_t instance_count = 0;
  bool operator==(const PhysicalLocalReadbackSummaryV0&) const = default;
};

// What the summary takes from a verified output-set readback: the two
// identities as given, the set's manifest, the run envelope's run kind and
// the layout IR's producer, identities and list lengths.
struct OutputSetSummarySource {
  std::string job_sha256;
  std::string set_sha256;
  PhysicalLocalOutputSetManifestV0 manifest;
  std::string run_kind;
  std::string layout_producer_id;
  std::string layout_producer_version;
  std::string geometry_sha256;
  std::string connectivity_sha256;
  std::uint64_t stage_evidence_count = 0;
  std::uint64_t declared_capability_count = 0;
  std::uint64_t instance_count = 0;
};

// Fails with readback_identity_mismatch when the manifest lists no output or
// a count does not fit 32 bits (checked in the order stage evidence,
// capabilities, instances). layout_sha256 is the manifest's first entry's.
[[nodiscard]] std::expected<PhysicalLocalReadbackSummaryV0, PhysicalLocalRunnerError> summary_from_readback(
    OutputSetSummarySource source);

// The result document named on the `artifact store` command line: "-" (also
// "-/") is standard input; anything else a regular file that is not a
// symbolic link, at most 64 MiB, unchanged between its two status queries.
// Only size, kind and the blank rule are checked; nothing is parsed.
[[nodiscard]] std::expected<quor_base::Bytes, PhysicalLocalRunnerError> read_physical_artifact_result(
    quor_base::ByteView source, int in);

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalReadbackSummaryV0> {
  using T = quor_physical_local_runner::PhysicalLocalReadbackSummaryV0;
  static constexpr auto json = record<T>(
      "PhysicalLocalReadbackSummaryV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::set_sha256>("set_sha256"), field<&T::run_kind>("run_kind"),
      field<&T::layout_producer_id>("layout_producer_id"),
      field<&T::layout_producer_version>("layout_producer_version"),
      field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::layout_sha256>("layout_sha256"),
      field<&T::geometry_sha256>("geometry_sha256"), field<&T::connectivity_sha256>("connectivity_sha256"),
      field<&T::stage_count>("stage_count"), field<&T::capability_count>("capability_count"),
      field<&T::instance_count>("instance_count"));
};
