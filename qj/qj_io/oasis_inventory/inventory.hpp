#pragma once
// The OASIS framing and record inventory: magic, START, the fixed 256-byte
// END, and a walk over the body that frames each record by the standard's
// layouts and counts it by kind, without decompressing or interpreting what
// it cannot frame (it stops with a diagnostic instead). The bounded
// semantic model is then decoded from the same body.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_io/oasis_semantics/model.hpp"

namespace qj_io::oasis_inventory {

struct OasisInventoryError {
  std::string message;
  std::uint64_t byte_offset = 0;
  friend bool operator==(const OasisInventoryError&, const OasisInventoryError&) = default;
};

struct OasisInventoryDiagnostic {
  std::string code;
  std::string message;
  std::uint64_t byte_offset = 0;
  friend bool operator==(const OasisInventoryDiagnostic&, const OasisInventoryDiagnostic&) = default;
};

struct OasisInventory {
  oasis_semantics::OasisSemanticModelV1 model;
  std::vector<OasisInventoryDiagnostic> diagnostics;
  std::optional<std::string> name;
  std::map<std::string, std::uint64_t> counts;
  std::map<std::string, std::string> properties;
};

std::expected<OasisInventory, OasisInventoryError> inspect_oasis_inventory(std::string_view bytes);

}  // namespace qj_io::oasis_inventory
