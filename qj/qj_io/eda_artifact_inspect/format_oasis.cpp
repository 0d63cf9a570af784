// The OASIS path. Its reader library is not part of this build yet, so the
// format answers "OASIS inspection failed: reader not built"; linking the
// reader means replacing this body with the path that runs it.
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<FormatInspection> inspect_oasis(quor_base::ByteView) {
  return std::unexpected(reader_not_built("OASIS"));
}

}  // namespace qj_io::eda_artifact_inspect
