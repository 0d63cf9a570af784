#pragma once
// Hand-built route-evidence output sets and a stand-in document reader:
// generic JSON whose canonical form has its keys sorted, so a set's
// artifact can be written valid, reordered or broken at will.
#include <optional>
#include <string>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"

namespace quor_physical_local_runner::testing {

namespace rte = quor_physical_local_runner::route_evidence;

inline std::optional<quor_base::Bytes> json_document(quor_base::ByteView bytes) {
  auto v = quor_json::parse_value(bytes);
  if (!v) return std::nullopt;
  return quor_json::to_compact_value(*v);
}

inline rte::RouteEvidenceDocuments json_documents() {
  rte::RouteEvidenceDocuments d{};
  d.fill(&json_document);
  return d;
}

inline constexpr std::string_view kDocument = R"({"a":1,"b":[2,3]})";

struct HandSet {
  rte::RouteEvidenceKind kind;
  std::string job = std::string(64, 'a');
  std::string artifact = std::string(kDocument);
  rte::PhysicalRouteEvidenceLocalOutputSetManifestV0 manifest;
  std::string manifest_file;  // empty: the manifest's canonical bytes
  std::string set;            // empty: the SHA-256 of the manifest file

  explicit HandSet(rte::RouteEvidenceKind k) : kind(k) {
    manifest = rte::stage_manifest(k, job, quor_base::hash::sha256_hex(artifact), artifact.size());
  }
  std::string manifest_bytes() const {
    return manifest_file.empty() ? rte::manifest_bytes(manifest) : manifest_file;
  }
  std::string set_sha256() const {
    return set.empty() ? quor_base::hash::sha256_hex(manifest_bytes()) : set;
  }
  std::string dir() const { return "outputs/" + job + "/" + set_sha256(); }
  // Writes both files; returns the set directory below the workspace.
  std::string write(const quor_testing::TempWorkspace& ws) const {
    ws.write(dir() + "/" + std::string(rte::stage_of(kind).file_name), artifact);
    ws.write(dir() + "/" + std::string(rte::kManifestFileName), manifest_bytes());
    return dir();
  }
};

}  // namespace quor_physical_local_runner::testing
