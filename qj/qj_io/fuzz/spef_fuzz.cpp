// The SPEF reader on arbitrary text: it answers a design or an invalid-input
// error, never crashes, and every design it returns keeps its invariants.
#include <cmath>

#include "base/text/text.hpp"
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/spef/spef.hpp"

namespace {

void run(std::string_view bytes) {
  if (!quor_base::text::valid_utf8(bytes)) return;
  auto d = qj_io::spef::parse_spef_str(bytes);
  if (!d) {
    if (d.error().kind() != qj_kernel::QjError::Kind::InvalidInput) qj_io_fuzz::violated("error kind");
    return;
  }
  if (d->nets.empty()) qj_io_fuzz::violated("design without nets");
  for (const auto& n : d->nets) {
    if (n.name.empty() || n.caps.empty() || !std::isfinite(n.total_cap_f) || n.total_cap_f < 0)
      qj_io_fuzz::violated("net invariant", n.name);
    for (const auto& r : n.resistors) {
      if (!(r.res_ohm > 0) || !std::isfinite(r.res_ohm)) qj_io_fuzz::violated("resistor value");
    }
  }
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
