#include "rtl_engine/target_analysis/source_bundle.hpp"

namespace quor_rtl_engine::target_analysis {

quor_json::Result<TargetAnalysisSourceV1> TargetAnalysisSourceV1::read_json(quor_base::ByteView bytes) {
  return quor_json::read<TargetAnalysisSourceV1>(bytes);
}

quor_json::Result<TargetAnalysisDefineV1> TargetAnalysisDefineV1::read_json(quor_base::ByteView bytes) {
  return quor_json::read<TargetAnalysisDefineV1>(bytes);
}

quor_json::Result<TargetAnalysisSourceBundleV1> TargetAnalysisSourceBundleV1::read_json(quor_base::ByteView bytes) {
  return quor_json::read<TargetAnalysisSourceBundleV1>(bytes);
}

}  // namespace quor_rtl_engine::target_analysis
