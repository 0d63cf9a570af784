// The OASIS inventory on arbitrary bytes: an inventory or an error, never a
// crash; every model it returns passes its own document validator and
// reads back from its JSON.
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/oasis_inventory/inventory.hpp"

namespace {

void run(std::string_view bytes) {
  auto inv = qj_io::oasis_inventory::inspect_oasis_inventory(bytes);
  if (!inv) return;
  if (!qj_io::oasis_semantics::validate_oasis_semantic_dto_v1(inv->model, bytes.size(), inv->name, inv->counts,
                                                              inv->properties))
    qj_io_fuzz::violated("decoded model fails its validator");
  auto back = qj_io::oasis_semantics::OasisSemanticModelV1::read_json(inv->model.write_json());
  if (!back || !(*back == inv->model)) qj_io_fuzz::violated("model JSON");
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
