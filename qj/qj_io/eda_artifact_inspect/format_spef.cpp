// The SPEF path. Its reader library is not part of this build yet, so the
// format answers "SPEF inspection failed: reader not built"; linking the
// reader means replacing this body with the path that runs it.
#include "base/text/text.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<FormatInspection> inspect_spef(quor_base::ByteView bytes) {
  // The reader takes text: the UTF-8 check is the dispatch's own.
  if (!quor_base::text::valid_utf8(bytes)) return std::unexpected(EdaArtifactInspectError::not_utf8("SPEF"));
  return std::unexpected(reader_not_built("SPEF"));
}

}  // namespace qj_io::eda_artifact_inspect
