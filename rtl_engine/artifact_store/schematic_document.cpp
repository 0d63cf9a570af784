#include "rtl_engine/artifact_store/schematic_document.hpp"

namespace quor_rtl_engine::artifact_store {

quor_json::Result<SchematicDocument> read_schematic_document_json(quor_base::ByteView bytes) {
  return quor_json::read<SchematicDocument>(bytes);
}

}  // namespace quor_rtl_engine::artifact_store
