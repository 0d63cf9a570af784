#pragma once
// A bounded RC subset of SPEF parasitics: the name map, the port list and,
// per *D_NET, its connection, capacitance and resistance rows, with the
// capacitance and resistance units of the header. Values come out in SI
// units (farads, ohms). The reader keeps no state between calls and limits
// neither size nor counts: callers bound the input.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_kernel/error.hpp"

namespace qj_io::spef {

struct ParasiticPort {
  std::string name;       // resolved through the name map
  std::string direction;  // as written (I, O, B ...), not checked
  friend bool operator==(const ParasiticPort&, const ParasiticPort&) = default;
};

struct ParasiticConnection {
  std::string kind;  // the row's first token without its leading "*"s ("P", "I", "i")
  std::string node;
  std::string direction;
  friend bool operator==(const ParasiticConnection&, const ParasiticConnection&) = default;
};

struct ParasiticCap {
  std::uint64_t id = 0;
  std::string node;
  std::optional<std::string> other_node;  // present for a coupling capacitor
  double cap_f = 0.0;
  friend bool operator==(const ParasiticCap&, const ParasiticCap&) = default;
};

struct ParasiticResistor {
  std::uint64_t id = 0;
  std::string node_a;
  std::string node_b;
  double res_ohm = 0.0;
  friend bool operator==(const ParasiticResistor&, const ParasiticResistor&) = default;
};

struct ParasiticNet {
  std::string name;
  double total_cap_f = 0.0;  // declared; never compared with the rows
  std::vector<ParasiticConnection> connections;
  std::vector<ParasiticCap> caps;  // at least one
  std::vector<ParasiticResistor> resistors;
  friend bool operator==(const ParasiticNet&, const ParasiticNet&) = default;
};

struct SpefDesign {
  std::map<std::string, std::string> name_map;  // "*12" -> name
  std::vector<ParasiticPort> ports;
  std::vector<ParasiticNet> nets;  // at least one, in file order
  friend bool operator==(const SpefDesign&, const SpefDesign&) = default;
};

// The whole SPEF text; failures are invalid-input errors whose message
// names the line ("SPEF line N: ...") except the two end-of-text ones.
std::expected<SpefDesign, qj_kernel::QjError> parse_spef_str(std::string_view text);

}  // namespace qj_io::spef
