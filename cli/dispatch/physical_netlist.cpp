// Re-validation of the source logic netlist: the document is read strictly,
// must be in its canonical written form, and is checked net by net, port by
// port and cell by cell before its identity, counts and endpoint projection
// are recomputed.
#include "cli/dispatch/physical_netlist.hpp"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "cli/api/api_config.hpp"
#include "cli/dispatch/paths.hpp"

namespace quor_cli::dispatch::physical_readback::netlist_wire {

// The netlist as read, before it is turned into the shared records.
struct Zero {
  friend bool operator==(const Zero&, const Zero&) = default;
};
struct One {
  friend bool operator==(const One&, const One&) = default;
};
using Bit = std::variant<Zero, One, std::uint32_t>;
enum class Direction : std::uint8_t { Input, Output };
enum class Polarity : std::uint8_t { ActiveHigh, ActiveLow };
struct Port {
  std::string name;
  Direction direction = Direction::Input;
  std::vector<Bit> bits_lsb0;
};
struct Net {
  std::uint32_t id = 0;
  std::optional<std::string> name;
};
struct Buf {
  Bit a;
};
struct Not {
  Bit a;
};
struct And {
  Bit a, b;
};
struct Or {
  Bit a, b;
};
struct Xor {
  Bit a, b;
};
struct Mux {
  Bit select, when_false, when_true;
};
struct DffPosedge {
  Bit clock, d;
};
struct DffPosedgeAsyncReset {
  Bit clock, d, reset;
  Polarity reset_polarity = Polarity::ActiveHigh;
  Bit reset_value;
};
using Kind = std::variant<Buf, Not, And, Or, Xor, Mux, DffPosedge, DffPosedgeAsyncReset>;
struct Cell {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t output = 0;
  Kind kind;
};
struct Netlist {
  std::string schema, top, input_sha256;
  std::vector<Port> ports;
  std::vector<Net> nets;
  std::vector<Cell> cells;
};

}  // namespace quor_cli::dispatch::physical_readback::netlist_wire

namespace nw = quor_cli::dispatch::physical_readback::netlist_wire;

template <>
struct quor_base::EnumTable<nw::Direction> {
  static constexpr std::array<EnumRow, 2> rows{{{"input", ""}, {"output", ""}}};
};
template <>
struct quor_base::EnumTable<nw::Polarity> {
  static constexpr std::array<EnumRow, 2> rows{{{"active_high", ""}, {"active_low", ""}}};
};
template <>
struct quor_json::Describe<nw::Bit> {
  static constexpr auto json =
      external<nw::Bit>("PublicPhysicalLogicBit", unit("zero"), unit("one"), newtype<std::uint32_t>("net"));
};
template <>
struct quor_json::Describe<nw::Port> {
  static constexpr auto json =
      record<nw::Port>("PublicPhysicalLogicPort", field<&nw::Port::name>("name"),
                       field<&nw::Port::direction>("direction"), field<&nw::Port::bits_lsb0>("bits_lsb0"));
};
template <>
struct quor_json::Describe<nw::Net> {
  static constexpr auto json =
      record<nw::Net>("PublicPhysicalLogicNet", field<&nw::Net::id>("id"), field<&nw::Net::name>("name"));
};
template <>
struct quor_json::Describe<nw::Buf> {
  static constexpr auto json = record<nw::Buf>("Buf", field<&nw::Buf::a>("a"));
};
template <>
struct quor_json::Describe<nw::Not> {
  static constexpr auto json = record<nw::Not>("Not", field<&nw::Not::a>("a"));
};
template <>
struct quor_json::Describe<nw::And> {
  static constexpr auto json = record<nw::And>("And", field<&nw::And::a>("a"), field<&nw::And::b>("b"));
};
template <>
struct quor_json::Describe<nw::Or> {
  static constexpr auto json = record<nw::Or>("Or", field<&nw::Or::a>("a"), field<&nw::Or::b>("b"));
};
template <>
struct quor_json::Describe<nw::Xor> {
  static constexpr auto json = record<nw::Xor>("Xor", field<&nw::Xor::a>("a"), field<&nw::Xor::b>("b"));
};
template <>
struct quor_json::Describe<nw::Mux> {
  static constexpr auto json =
      record<nw::Mux>("Mux", field<&nw::Mux::select>("select"), field<&nw::Mux::when_false>("when_false"),
                      field<&nw::Mux::when_true>("when_true"));
};
template <>
struct quor_json::Describe<nw::DffPosedge> {
  static constexpr auto json = record<nw::DffPosedge>("DffPosedge", field<&nw::DffPosedge::clock>("clock"),
                                                      field<&nw::DffPosedge::d>("d"));
};
template <>
struct quor_json::Describe<nw::DffPosedgeAsyncReset> {
  using T = nw::DffPosedgeAsyncReset;
  static constexpr auto json =
      record<T>("DffPosedgeAsyncReset", field<&T::clock>("clock"), field<&T::d>("d"), field<&T::reset>("reset"),
                field<&T::reset_polarity>("reset_polarity"), field<&T::reset_value>("reset_value"));
};
template <>
struct quor_json::Describe<nw::Kind> {
  static constexpr auto json = internal<nw::Kind>(
      "PublicPhysicalLogicCellKind", "op", alt<nw::Buf>("buf", "Buf"), alt<nw::Not>("not", "Not"),
      alt<nw::And>("and", "And"), alt<nw::Or>("or", "Or"), alt<nw::Xor>("xor", "Xor"), alt<nw::Mux>("mux", "Mux"),
      alt<nw::DffPosedge>("dff_posedge", "DffPosedge"),
      alt<nw::DffPosedgeAsyncReset>("dff_posedge_async_reset", "DffPosedgeAsyncReset"));
};
template <>
struct quor_json::Describe<nw::Cell> {
  static constexpr auto json =
      record<nw::Cell>("PublicPhysicalLogicCell", field<&nw::Cell::id>("id"), field<&nw::Cell::name>("name"),
                       field<&nw::Cell::output>("output"), field<&nw::Cell::kind>("kind"));
};
template <>
struct quor_json::Describe<nw::Netlist> {
  using T = nw::Netlist;
  static constexpr auto json = record<T>("PublicPhysicalLogicNetlist", field<&T::schema>("schema"),
                                         field<&T::top>("top"), field<&T::input_sha256>("input_sha256"),
                                         field<&T::ports>("ports"), field<&T::nets>("nets"),
                                         field<&T::cells>("cells"));
};

namespace quor_cli::dispatch::physical_readback {

namespace {

using physical::LogicBit;
using physical::PublicPhysicalLogicPin;
using Pin = PublicPhysicalLogicPin;
using Endpoint = physical::PublicPhysicalSourceEndpoint;

std::unexpected<std::string> error(std::string_view text) { return std::unexpected(std::string(text)); }

LogicBit to_bit(const nw::Bit& b) {
  if (std::holds_alternative<nw::Zero>(b)) return {LogicBit::Kind::Zero, 0};
  if (std::holds_alternative<nw::One>(b)) return {LogicBit::Kind::One, 0};
  return {LogicBit::Kind::Net, std::get<std::uint32_t>(b)};
}

physical::PublicPhysicalLogicCellKind to_kind(const nw::Kind& k) {
  using K = physical::PublicPhysicalLogicCellKind;
  K out;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, nw::Buf>) out.kind = K::Buf{to_bit(v.a)};
        if constexpr (std::is_same_v<T, nw::Not>) out.kind = K::Not{to_bit(v.a)};
        if constexpr (std::is_same_v<T, nw::And>) out.kind = K::And{to_bit(v.a), to_bit(v.b)};
        if constexpr (std::is_same_v<T, nw::Or>) out.kind = K::Or{to_bit(v.a), to_bit(v.b)};
        if constexpr (std::is_same_v<T, nw::Xor>) out.kind = K::Xor{to_bit(v.a), to_bit(v.b)};
        if constexpr (std::is_same_v<T, nw::Mux>)
          out.kind = K::Mux{to_bit(v.select), to_bit(v.when_false), to_bit(v.when_true)};
        if constexpr (std::is_same_v<T, nw::DffPosedge>) out.kind = K::DffPosedge{to_bit(v.clock), to_bit(v.d)};
        if constexpr (std::is_same_v<T, nw::DffPosedgeAsyncReset>)
          out.kind = K::DffPosedgeAsyncReset{
              to_bit(v.clock), to_bit(v.d), to_bit(v.reset),
              v.reset_polarity == nw::Polarity::ActiveHigh ? physical::PublicPhysicalAsyncResetPolarity::ActiveHigh
                                                           : physical::PublicPhysicalAsyncResetPolarity::ActiveLow,
              to_bit(v.reset_value)};
      },
      k);
  return out;
}

// The written form: top-level members in order, every record compact.
std::string written_form(const nw::Netlist& n) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string(n.schema);
    w.key("top");
    w.string(n.top);
    w.key("input_sha256");
    w.string(n.input_sha256);
    w.key("ports");
    w.begin_array();
    for (const auto& p : n.ports) {
      physical::PublicPhysicalLogicPort port;
      port.name = p.name;
      port.direction = p.direction == nw::Direction::Input ? physical::LogicPortDirection::Input
                                                           : physical::LogicPortDirection::Output;
      for (const auto& b : p.bits_lsb0) port.bits_lsb0.push_back(to_bit(b));
      port.write_json(w);
    }
    w.end_array();
    w.key("nets");
    w.begin_array();
    for (const auto& net : n.nets) {
      w.begin_object();
      w.key("id");
      w.u64(net.id);
      if (net.name) {
        w.key("name");
        w.string(*net.name);
      }
      w.end_object();
    }
    w.end_array();
    w.key("cells");
    w.begin_array();
    for (const auto& c : n.cells) physical::PublicPhysicalLogicCell{c.id, c.name, c.output, to_kind(c.kind)}.write_json(w);
    w.end_array();
    w.end_object();
    w.flush();
  }
  return std::move(sink.out);
}

// 1 to 256 bytes, equal to its trimmed form, no control character.
bool is_plain_unicode_label(std::string_view t) {
  if (t.empty() || t.size() > 256 || has_control_character(t)) return false;
  auto trimmed = api::non_empty_trimmed(t);
  return trimmed && *trimmed == t;
}

bool is_combinational(const nw::Kind& k) {
  return !std::holds_alternative<nw::DffPosedge>(k) && !std::holds_alternative<nw::DffPosedgeAsyncReset>(k);
}

bool admitted(std::string_view schema, const nw::Kind& k) {
  if (schema == "logic-netlist-2") return true;
  if (schema == "logic-netlist-1") return !std::holds_alternative<nw::DffPosedgeAsyncReset>(k);
  return is_combinational(k);
}

std::vector<std::pair<Pin, nw::Bit>> logic_cell_input_bits(const nw::Kind& k) {
  std::vector<std::pair<Pin, nw::Bit>> out;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, nw::Buf> || std::is_same_v<T, nw::Not>) {
          out = {{Pin::A, v.a}};
        } else if constexpr (std::is_same_v<T, nw::And> || std::is_same_v<T, nw::Or> || std::is_same_v<T, nw::Xor>) {
          out = {{Pin::A, v.a}, {Pin::B, v.b}};
        } else if constexpr (std::is_same_v<T, nw::Mux>) {
          out = {{Pin::Select, v.select}, {Pin::WhenFalse, v.when_false}, {Pin::WhenTrue, v.when_true}};
        } else if constexpr (std::is_same_v<T, nw::DffPosedge>) {
          out = {{Pin::Clock, v.clock}, {Pin::D, v.d}};
        } else {
          out = {{Pin::Clock, v.clock}, {Pin::D, v.d}, {Pin::Reset, v.reset}};
        }
      },
      k);
  return out;
}

struct Driver {
  enum class Kind : std::uint8_t { None, InputPort, Cell } kind = Kind::None;
  std::uint32_t index = 0;
};

std::expected<void, std::string> set_net_driver(std::vector<Driver>& slots, std::uint32_t net, Driver driver) {
  if (net >= slots.size()) return error("invalid Physical source LogicNetlist net reference");
  bool held = slots[net].kind != Driver::Kind::None;
  slots[net] = driver;
  if (held) return error("invalid multiply-driven Physical source LogicNetlist net");
  return {};
}

std::expected<void, std::string> push_source_endpoint(std::vector<std::vector<Endpoint>>& lists,
                                                      std::uint64_t& counter, std::uint32_t net, Endpoint endpoint) {
  if (counter == kSourceMaxEndpoints) return error("Physical source LogicNetlist endpoint limit exceeded");
  if (net >= lists.size()) return error("invalid Physical source LogicNetlist endpoint net");
  lists[net].push_back(std::move(endpoint));
  ++counter;
  return {};
}

bool endpoint_less(const Endpoint& x, const Endpoint& y) {
  const auto* xp = std::get_if<Endpoint::TopPort>(&x.endpoint);
  const auto* yp = std::get_if<Endpoint::TopPort>(&y.endpoint);
  if (xp && yp) {
    if (int c = std::string_view(xp->port_name).compare(yp->port_name); c != 0) return c < 0;
    return xp->bit_index < yp->bit_index;
  }
  if (xp || yp) return xp != nullptr;
  const auto& xi = std::get<Endpoint::InstancePin>(x.endpoint);
  const auto& yi = std::get<Endpoint::InstancePin>(y.endpoint);
  if (xi.logic_cell != yi.logic_cell) return xi.logic_cell < yi.logic_cell;
  return static_cast<int>(xi.pin) < static_cast<int>(yi.pin);
}

}  // namespace

std::expected<SourceRevalidation, std::string> revalidate_source_logic_netlist(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kSourceNetlistMaxBytes) return error("invalid Physical source LogicNetlist size");
  auto read = quor_json::read<nw::Netlist>(bytes);
  if (!read) return std::unexpected(read.error().describe());
  const nw::Netlist& n = *read;
  if (written_form(n) != bytes) return error("noncanonical Physical source LogicNetlist");

  if ((n.schema != "logic-netlist-0" && n.schema != "logic-netlist-1" && n.schema != "logic-netlist-2") ||
      !is_plain_unicode_label(n.top) || !is_lower_hex_digits(n.input_sha256, 64) || n.nets.size() > kSourceMaxNets ||
      n.cells.size() > kSourceMaxCells)
    return error("invalid Physical source LogicNetlist identity or size");

  for (std::size_t i = 0; i < n.nets.size(); ++i) {
    const auto& net = n.nets[i];
    bool ok = net.id == i;
    if (ok && net.name) {
      ok = is_plain_unicode_label(*net.name);
      for (std::size_t j = 0; ok && j < i; ++j) ok = !(n.nets[j].name && *n.nets[j].name == *net.name);
    }
    if (!ok) return error("invalid Physical source LogicNetlist net declaration");
  }

  std::vector<std::vector<Endpoint>> lists(n.nets.size());
  std::vector<Driver> drivers(n.nets.size());
  std::uint64_t endpoints = 0, port_bits = 0, outputs = 0;
  if (n.ports.empty()) return error("Physical source LogicNetlist has no output port");
  for (std::size_t p = 0; p < n.ports.size(); ++p) {
    const auto& port = n.ports[p];
    bool ok = is_plain_unicode_label(port.name) && !port.bits_lsb0.empty() &&
              port.bits_lsb0.size() <= kSourceMaxPortBits;
    for (std::size_t q = 0; ok && q < p; ++q) ok = n.ports[q].name != port.name;
    if (!ok) return error("invalid Physical source LogicNetlist port declaration");
    port_bits += port.bits_lsb0.size();
    if (port_bits > kSourceMaxTotalPortBits) return error("Physical source LogicNetlist port-bit limit exceeded");
    const bool input = port.direction == nw::Direction::Input;
    if (!input) ++outputs;
    for (std::size_t i = 0; i < port.bits_lsb0.size(); ++i) {
      const auto* net = std::get_if<std::uint32_t>(&port.bits_lsb0[i]);
      if (net == nullptr) {
        if (input) return error("invalid constant Physical source input port");
        continue;
      }
      Endpoint e{Endpoint::TopPort{port.name, static_cast<std::uint32_t>(i)}};
      if (auto ok2 = push_source_endpoint(lists, endpoints, *net, std::move(e)); !ok2) return std::unexpected(ok2.error());
      if (input) {
        if (auto ok2 = set_net_driver(drivers, *net, {Driver::Kind::InputPort, static_cast<std::uint32_t>(p)}); !ok2)
          return std::unexpected(ok2.error());
      }
    }
  }
  if (outputs == 0) return error("Physical source LogicNetlist has no output port");

  for (std::size_t c = 0; c < n.cells.size(); ++c) {
    const auto& cell = n.cells[c];
    bool ok = cell.id == c && is_plain_unicode_label(cell.name) && admitted(n.schema, cell.kind);
    for (std::size_t d = 0; ok && d < c; ++d) ok = n.cells[d].name != cell.name;
    if (!ok) return error("invalid Physical source LogicNetlist cell declaration");
    if (auto ok2 = set_net_driver(drivers, cell.output, {Driver::Kind::Cell, cell.id}); !ok2)
      return std::unexpected(ok2.error());
    if (auto ok2 = push_source_endpoint(lists, endpoints, cell.output, Endpoint{Endpoint::InstancePin{cell.id, Pin::Output}});
        !ok2)
      return std::unexpected(ok2.error());
  }

  auto is_clock_net = [&](const nw::Bit& b) {
    const auto* net = std::get_if<std::uint32_t>(&b);
    if (net == nullptr || *net >= drivers.size() || drivers[*net].kind != Driver::Kind::InputPort) return false;
    const auto& bits = n.ports[drivers[*net].index].bits_lsb0;
    return bits.size() == 1 && bits[0] == b;
  };
  for (const auto& cell : n.cells) {
    for (const auto& [pin, bit] : logic_cell_input_bits(cell.kind)) {
      const auto* net = std::get_if<std::uint32_t>(&bit);
      if (net == nullptr) continue;
      if (*net >= drivers.size() || drivers[*net].kind == Driver::Kind::None)
        return error("invalid undriven Physical source LogicNetlist input");
      if (is_combinational(cell.kind) && drivers[*net].kind == Driver::Kind::Cell && drivers[*net].index >= cell.id)
        return error("invalid nontopological Physical source LogicNetlist input");
      if (auto ok = push_source_endpoint(lists, endpoints, *net, Endpoint{Endpoint::InstancePin{cell.id, pin}}); !ok)
        return std::unexpected(ok.error());
    }
    if (const auto* dff = std::get_if<nw::DffPosedge>(&cell.kind)) {
      if (!is_clock_net(dff->clock)) return error("invalid Physical source DFF clock");
    } else if (const auto* r = std::get_if<nw::DffPosedgeAsyncReset>(&cell.kind)) {
      bool value = std::holds_alternative<nw::Zero>(r->reset_value) || std::holds_alternative<nw::One>(r->reset_value);
      if (!is_clock_net(r->clock) || !is_clock_net(r->reset) || r->clock == r->reset || !value)
        return error("invalid Physical source asynchronous-reset DFF");
    }
  }
  for (const auto& d : drivers)
    if (d.kind == Driver::Kind::None) return error("invalid undriven Physical source LogicNetlist net");

  std::vector<physical::PublicPhysicalSourceEndpointProjectionNet> nets;
  nets.reserve(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::stable_sort(lists[i].begin(), lists[i].end(), endpoint_less);
    nets.push_back({static_cast<std::uint32_t>(i), std::move(lists[i])});
  }
  SourceRevalidation out;
  out.source = {n.schema,
                n.top,
                n.input_sha256,
                quor_base::hash::sha256_hex(bytes),
                bytes.size(),
                static_cast<std::uint32_t>(n.ports.size()),
                port_bits,
                static_cast<std::uint32_t>(n.nets.size()),
                static_cast<std::uint32_t>(n.cells.size())};
  out.endpoints = endpoints;
  out.projection_sha256 = quor_base::hash::sha256_hex(physical::source_endpoint_projection_json(out.source, nets));
  return out;
}

}  // namespace quor_cli::dispatch::physical_readback
