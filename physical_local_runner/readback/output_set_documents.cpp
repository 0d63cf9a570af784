#include "physical_local_runner/readback/output_set_documents.hpp"

namespace quor_physical_local_runner::readback {

// The run envelope and pin document families wire their decoders in here;
// until they do, a set can be listed and pinned but not read back.
const OutputSetDocumentDecoders& output_set_document_decoders() {
  static const OutputSetDocumentDecoders decoders{};
  return decoders;
}

}  // namespace quor_physical_local_runner::readback
