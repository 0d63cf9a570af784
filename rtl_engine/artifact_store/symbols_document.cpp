#include "rtl_engine/artifact_store/symbols_document.hpp"

namespace quor_rtl_engine::artifact_store {

quor_json::Result<SvSymbolsV2> SvSymbolsV2::read_json(quor_base::ByteView bytes) {
  return quor_json::read<SvSymbolsV2>(bytes);
}

std::string SvSymbolsV2::to_compact_json() const { return quor_json::to_compact(*this); }

}  // namespace quor_rtl_engine::artifact_store
