// The LEF subset parser and the independent readback on arbitrary bytes:
// every model the parser accepts must survive its round trip, and the
// readback must answer with records or a line-1-column error, never crash.
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/lef_semantics/parser.hpp"
#include "qj/qj_io/lef_semantics/readback.hpp"
#include "qj/qj_io/lef_semantics/round_trip.hpp"

namespace {

void run(std::string_view bytes) {
  if (auto r = qj_io::lef_semantics::read_canonical_records(bytes); !r && r.error().column != 1)
    qj_io_fuzz::violated("readback column");
  auto model = qj_io::lef_semantics::parse_lef_semantic_subset_v1(bytes);
  if (!model) return;
  auto verified = qj_io::lef_semantics::verify_lef_semantic_round_trip_v1(*model);
  if (!verified) qj_io_fuzz::violated("round trip of a parsed model", verified.error().display());
  auto json = quor_json::to_compact(*model);
  auto back = quor_json::read<qj_io::lef_semantics::LefSemanticModelV1>(json);
  if (!back || !(*back == *model)) qj_io_fuzz::violated("model JSON");
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
