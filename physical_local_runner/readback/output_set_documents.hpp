#pragma once
// The three documents of an output set that belong to other document
// families: the run envelope, the placed standard-cell pin access and the
// pin-track access qualification. The readback needs each one parsed,
// validated (the pin documents against the document they depend on),
// re-encoded and compared byte for byte with the file, and afterwards only a
// handful of their members for the cross checks. A decoder does the first
// part with its family's own reader, validator and writer and hands back
// those members; it keeps the parsed document so that a dependent decoder
// can validate against it.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_physical_local_runner::readback {

// One artifact reference of a run envelope (an input or the output).
struct RunArtifactRefFacts {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  friend bool operator==(const RunArtifactRefFacts&, const RunArtifactRefFacts&) = default;
};

struct RunProducerFacts {
  std::string runner_build_id;
  std::string engine_build_id;
  std::string numeric_policy_id;
  friend bool operator==(const RunProducerFacts&, const RunProducerFacts&) = default;
};

// What the cross checks read of a run envelope.
struct RunEnvelopeFacts {
  std::string run_kind;
  std::string job_sha256;
  std::string operation_contract_id;
  std::uint64_t deterministic_seed = 0;
  quor_eda_artifacts::layout_ir::PhysicalStageResourceBudgetV0 requested_resources;
  RunProducerFacts producer;
  std::vector<RunArtifactRefFacts> inputs;
  RunArtifactRefFacts output;
  friend bool operator==(const RunEnvelopeFacts&, const RunEnvelopeFacts&) = default;
};

struct PinDocumentProducerFacts {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PinDocumentProducerFacts&, const PinDocumentProducerFacts&) = default;
};

// What the cross checks read of a placed standard-cell pin access document.
struct PlacedPinAccessFacts {
  PinDocumentProducerFacts producer;
  std::uint64_t deterministic_seed = 0;
  std::string layout_ir_sha256;
  std::string logic_netlist_sha256;
  std::string constraints_sha256;
  std::string source_library_sha256;
  std::string process_target_sha256;
  friend bool operator==(const PlacedPinAccessFacts&, const PlacedPinAccessFacts&) = default;
};

// What the cross checks read of a pin-track access qualification.
struct PinTrackAccessQualificationFacts {
  PinDocumentProducerFacts producer;
  std::uint64_t deterministic_seed = 0;
  std::string routing_layer_process_target_sha256;
  std::string track_via_process_target_sha256;
  friend bool operator==(const PinTrackAccessQualificationFacts&, const PinTrackAccessQualificationFacts&) = default;
};

// A decoded document: the members the cross checks read, and the parsed
// document itself, owned and opaque to the readback (its family's decoder
// knows its type).
template <class Facts>
struct DecodedDocument {
  Facts facts;
  std::shared_ptr<const void> document;
};

// Why a document was refused: it does not parse, validate or encode
// (Invalid), or its file is not its canonical encoding (NonCanonical).
enum class DocumentFault : std::uint8_t { Invalid, NonCanonical };

template <class Facts>
using Decoded = std::expected<DecodedDocument<Facts>, DocumentFault>;

struct OutputSetDocumentDecoders {
  Decoded<RunEnvelopeFacts> (*run_envelope)(quor_base::ByteView bytes) = nullptr;
  // Validated against the set's (already valid) layout.
  Decoded<PlacedPinAccessFacts> (*placed_pin_access)(quor_base::ByteView bytes,
                                                     const quor_eda_artifacts::layout_ir::LayoutIrV0& layout) = nullptr;
  // Validated against the set's decoded pin access document.
  Decoded<PinTrackAccessQualificationFacts> (*pin_track_access_qualification)(
      quor_base::ByteView bytes, const DecodedDocument<PlacedPinAccessFacts>& pin_access) = nullptr;

  bool complete() const {
    return run_envelope != nullptr && placed_pin_access != nullptr && pin_track_access_qualification != nullptr;
  }
};

// The decoders this build carries. A set whose documents need a decoder
// that is missing cannot be read back (Unsupported).
[[nodiscard]] const OutputSetDocumentDecoders& output_set_document_decoders();

}  // namespace quor_physical_local_runner::readback
