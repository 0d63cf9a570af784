#include "rtl_engine/artifact_store/schematic_document.hpp"

namespace quor_rtl_engine::artifact_store {

quor_json::Result<SchematicDocument> SchematicDocument::read_json(quor_base::ByteView bytes) {
  return quor_json::read<SchematicDocument>(bytes);
}

std::string SchematicDocument::to_compact_json() const { return quor_json::to_compact(*this); }

}  // namespace quor_rtl_engine::artifact_store
