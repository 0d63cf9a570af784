// Both text inventories on arbitrary bytes: they must return a summary or a
// located error, never crash, and keep their bounds.
#include "qj/qj_io/fuzz/harness.hpp"
#include "qj/qj_io/lef_def/def_inventory.hpp"
#include "qj/qj_io/lef_def/lef_state.hpp"

namespace {

void check(const qj_io::lef_def::SemanticSubsetInspection& s) {
  if (s.diagnostics.size() > qj_io::lef_def::kMaxKeptDiagnostics + 1) qj_io_fuzz::violated("too many diagnostics");
  const auto parsed = s.counts.at("parsed_statement_count");
  const auto opaque = s.counts.at("opaque_statement_count");
  if (parsed + opaque > qj_io::lef_def::kMaxStatements) qj_io_fuzz::violated("statement bound");
}

void run(std::string_view bytes) {
  if (auto lef = qj_io::lef_def::inspect_lef_ascii(bytes)) {
    check(*lef);
  } else if (!lef.error().starts_with("line ")) {
    qj_io_fuzz::violated("unlocated LEF error", lef.error());
  }
  if (auto def = qj_io::lef_def::inspect_def_ascii(bytes)) {
    check(*def);
    if (def->counts.size() != 21) qj_io_fuzz::violated("DEF count keys");
  } else if (!def.error().starts_with("line ") && def.error() != "empty DEF section entry") {
    qj_io_fuzz::violated("unlocated DEF error", def.error());
  }
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
