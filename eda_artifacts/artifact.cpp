#include "eda_artifacts/artifact.hpp"

namespace quor_eda_artifacts {

quor_json::Result<RunArtifact> RunArtifact::read_json(quor_base::ByteView bytes) {
  return quor_json::read<RunArtifact>(bytes);
}

}  // namespace quor_eda_artifacts
