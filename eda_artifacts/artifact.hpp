#pragma once
// The transport record of an artifact produced somewhere in the suite: what
// it is, where it lives, its wire format and content digest, how it was
// obtained and who made it. Readers skip members they do not know, so newer
// producers can add members without breaking older readers; a declared
// member given twice is still an error.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/badge.hpp"

namespace quor_eda_artifacts {

// Positions are observable (ordinal order of the spellings).
enum class ArtifactKind : std::uint8_t {
  Rtl,
  Testbench,
  Constraint,
  Waveform,
  ToggleSummary,
  Netlist,
  TimingReport,
  PpaReport,
  DrcReport,
  AnalysisReport,
  AnalysisView,
  LayoutDef,
  LayoutGds,
  Spef,
  Liberty,
  TechStack,
  ProcessProfile,
  PowerMap,
  PhysicsConfig,
  QjReport,
};

struct ProvenanceRef {
  std::string source;
  std::optional<std::string> artifact_id;
  std::optional<std::string> sha256;
  std::optional<std::string> model_version;
  std::optional<std::string> tool_version;
  std::optional<EvidenceBadge> badge;
  std::optional<Fidelity> fidelity;
  friend bool operator==(const ProvenanceRef&, const ProvenanceRef&) = default;
};

struct RunArtifact {
  std::string id;
  ArtifactKind kind = ArtifactKind::Rtl;
  std::string uri;
  std::string format;
  std::string sha256;
  EvidenceBadge badge = EvidenceBadge::Estimated;
  std::string produced_by;
  std::string produced_at;
  std::vector<ProvenanceRef> provenance;  // absent reads as empty
  friend bool operator==(const RunArtifact&, const RunArtifact&) = default;

  // Exactly one JSON object, only whitespace after it.
  [[nodiscard]] static quor_json::Result<RunArtifact> read_json(quor_base::ByteView bytes);
};

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::ArtifactKind> {
  static constexpr std::array<EnumRow, 20> rows{{
      {"rtl", ""},
      {"testbench", ""},
      {"constraint", ""},
      {"waveform", ""},
      {"toggle_summary", ""},
      {"netlist", ""},
      {"timing_report", ""},
      {"ppa_report", ""},
      {"drc_report", ""},
      {"analysis_report", ""},
      {"analysis_view", ""},
      {"layout_def", ""},
      {"layout_gds", ""},
      {"spef", ""},
      {"liberty", ""},
      {"tech_stack", ""},
      {"process_profile", ""},
      {"power_map", ""},
      {"physics_config", ""},
      {"qj_report", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::ProvenanceRef> {
  using P = quor_eda_artifacts::ProvenanceRef;
  static constexpr auto json = record<P>("ProvenanceRef", field<&P::source>("source"),
                                         field<&P::artifact_id>("artifact_id"), field<&P::sha256>("sha256"),
                                         field<&P::model_version>("model_version"),
                                         field<&P::tool_version>("tool_version"), field<&P::badge>("badge"),
                                         field<&P::fidelity>("fidelity"))
                                   .skip_unknown();
};

template <>
struct quor_json::Describe<quor_eda_artifacts::RunArtifact> {
  using A = quor_eda_artifacts::RunArtifact;
  static constexpr auto json =
      record<A>("RunArtifact", field<&A::id>("id"), field<&A::kind>("kind"), field<&A::uri>("uri"),
                field<&A::format>("format"), field<&A::sha256>("sha256"), field<&A::badge>("badge"),
                field<&A::produced_by>("produced_by"), field<&A::produced_at>("produced_at"),
                field<&A::provenance>("provenance").defaulted())
          .skip_unknown()
          .object_only();
};
