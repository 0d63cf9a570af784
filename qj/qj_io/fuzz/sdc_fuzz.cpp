// The SDC subset parser on arbitrary bytes: every set it accepts must
// survive the canonical round trip and its own JSON form.
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/sdc/sdc.hpp"

namespace {

void run(std::string_view bytes) {
  auto set = qj_io::sdc::parse_sdc_subset_v1(bytes);
  if (!set) return;
  auto text = qj_io::sdc::verify_sdc_subset_round_trip_v1(*set);
  if (!text) qj_io_fuzz::violated("round trip of a parsed set", text.error().display());
  auto back = qj_io::sdc::SdcConstraintSetV1::read_json(set->write_json());
  if (!back || !(*back == *set)) qj_io_fuzz::violated("constraint set JSON");
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
