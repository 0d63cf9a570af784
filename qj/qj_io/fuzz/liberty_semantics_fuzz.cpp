// The Liberty subset parser, the independent re-read and the inspection's
// fallback on arbitrary bytes: every model the parser accepts must survive
// its JSON form, and either verify its round trip or fail it only by the
// parser's own limits on the canonical text; the re-read and the catalogue
// answer with a value or an error, never a crash.
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/liberty_semantics/parser.hpp"
#include "qj/qj_io/liberty_semantics/round_trip.hpp"

namespace {

namespace ls = qj_io::liberty_semantics;

void run(std::string_view bytes) {
  (void)ls::read_canonical_inventory(bytes);
  auto inspected = qj_io::eda_artifact_inspect::inspect_format(
      qj_io::eda_artifact_inspect::EdaArtifactInspectFormatV1::Liberty, bytes);
  auto model = ls::parse_liberty_semantic_subset_v1(bytes);
  if (!model) {
    if (inspected && inspected->summary.liberty_semantics) qj_io_fuzz::violated("semantic receipt of a refused input");
    return;
  }
  auto json = quor_json::to_compact(*model);
  auto back = quor_json::read<ls::LibertySemanticModelV1>(json);
  if (!back || !(*back == *model)) qj_io_fuzz::violated("model JSON");
  auto verified = ls::verify_liberty_semantic_round_trip_v1(*model);
  // A long operator chain is valid but its canonical text nests deeper than
  // the parser reads; that is the one way a parsed model may fail here.
  if (!verified && verified.error().message != "Boolean function nesting exceeds the bounded limit")
    qj_io_fuzz::violated("round trip of a parsed model", verified.error().display());
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
