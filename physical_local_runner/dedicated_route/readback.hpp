#pragma once
// The one readback procedure of the three dedicated route stages; a stage
// supplies its document and run envelope types and its cross identity.
#include <string>
#include <string_view>
#include <utility>

#include "physical_local_runner/dedicated_route/family.hpp"

namespace quor_physical_local_runner::dedicated_route {

template <class Document, class Envelope>
struct DedicatedReadbackRecord {
  std::string job_sha256;
  std::string set_sha256;
  DedicatedRouteLocalOutputSetManifestV0 manifest;
  Document document;
  Envelope run_envelope;
};

// `cross` (manifest, envelope, document, job) -> bool: the stage's whole
// cross identity.
template <class Document, class Envelope, class Cross>
DedicatedReadbackResult<DedicatedReadbackRecord<Document, Envelope>> read_dedicated_set(int root, DedicatedStage stage,
                                                                                      std::string_view job_sha256,
                                                                                      std::string_view set_sha256,
                                                                                      Cross&& cross) {
  using E = DedicatedRouteReadbackError;
  auto set = PinnedDedicatedSet::open(root, stage, job_sha256, set_sha256);
  if (!set) return std::unexpected(set.error());
  auto document_bytes = set->read_document();
  if (!document_bytes) return std::unexpected(document_bytes.error());
  auto document = decode_exact<Document>(*document_bytes, E::InvalidDocument, E::NoncanonicalDocument);
  if (!document) return std::unexpected(document.error());
  document_bytes->clear();
  document_bytes->shrink_to_fit();
  auto envelope_bytes = set->read_envelope();
  if (!envelope_bytes) return std::unexpected(envelope_bytes.error());
  auto envelope = decode_exact<Envelope>(*envelope_bytes, E::InvalidRunEnvelope, E::NoncanonicalRunEnvelope);
  if (!envelope) return std::unexpected(envelope.error());
  if (!cross(set->manifest(), *envelope, *document, job_sha256)) return std::unexpected(E::IdentityMismatch);
  if (auto r = set->finish(); !r) return std::unexpected(r.error());
  return DedicatedReadbackRecord<Document, Envelope>{std::string(job_sha256), std::string(set_sha256),
                                                     set->take_manifest(), std::move(*document),
                                                     std::move(*envelope)};
}

}  // namespace quor_physical_local_runner::dedicated_route
