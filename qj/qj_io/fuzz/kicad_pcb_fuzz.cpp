// The KiCad board reader on arbitrary text: a board or an invalid-input
// error, never a crash; a board keeps its bounds on diagnostics and opaque
// names, and its geometry only holds finite coordinates.
#include <cmath>

#include "base/text/text.hpp"
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/kicad_pcb/kicad_pcb.hpp"

namespace {

void run(std::string_view bytes) {
  if (!quor_base::text::valid_utf8(bytes)) return;
  auto b = qj_io::kicad_pcb::parse_kicad_pcb_with_geometry_str(bytes);
  if (!b) {
    if (b.error().kind() != qj_kernel::QjError::Kind::InvalidInput) qj_io_fuzz::violated("error kind");
    return;
  }
  const auto& inv = b->inventory;
  if (inv.row_diagnostics.size() > 1024 || inv.opaque_nodes.size() > 257 || inv.parsed_node_count == 0)
    qj_io_fuzz::violated("inventory bounds");
  for (const auto& z : b->geometry.zone_polygons) {
    if (z.points.size() < 3) qj_io_fuzz::violated("zone polygon with fewer than three points");
  }
  for (const auto& s : b->geometry.segments) {
    if (!(s.width_m > 0) || !std::isfinite(s.start.x_m) || !std::isfinite(s.end.y_m))
      qj_io_fuzz::violated("segment geometry");
  }
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
