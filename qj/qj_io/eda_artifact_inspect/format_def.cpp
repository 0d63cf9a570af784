// The DEF path. Its reader library is not part of this build yet, so the
// format answers "DEF inspection failed: reader not built"; linking the
// reader means replacing this body with the path that runs it.
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<FormatInspection> inspect_def(quor_base::ByteView) {
  return std::unexpected(reader_not_built("DEF"));
}

}  // namespace qj_io::eda_artifact_inspect
