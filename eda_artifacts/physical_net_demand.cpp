// The net demand commodity graph: binding of the netlist's cell pins to the
// track graph's pin demands, the commodities they give, the document's own
// rules in their fixed order and its agreement with both inputs.
#include "eda_artifacts/physical_net_demand.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_net_demand {

namespace {

using Error = PhysicalNetDemandCommodityGraphError;
using Kind = PhysicalNetDemandCommodityGraphErrorKind;
using Doc = PhysicalSyntheticNetDemandCommodityGraphV0;
using Endpoint = PhysicalSyntheticNetDemandEndpointV0;
using TrackGraph = PhysicalSyntheticRouteDemandTrackGraphV0;
using Pin = layout_ir::LogicPinV0;

constexpr std::size_t kMaxCommodities = 65536;
constexpr std::uint64_t kMaxEndpoints = 262144;
constexpr std::uint32_t kMaxDemandOrdinal = 16383;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), 0, std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_net(Kind kind, std::uint64_t net) {
  return std::unexpected(Error{kind, {}, net, std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_track_graph(PhysicalRouteDemandTrackGraphError e) {
  return std::unexpected(Error{Kind::RouteDemandTrackGraph, {}, 0, std::nullopt, std::move(e)});
}

NetDemandResult<std::string> track_graph_identity(const TrackGraph& g) {
  auto identity = g.content_sha256();
  if (!identity) return fail_track_graph(std::move(identity.error()));
  return std::move(*identity);
}

NetDemandResult<void> count_endpoint(std::uint64_t& count) {
  if (count == std::numeric_limits<std::uint64_t>::max()) return fail(Kind::ArithmeticOverflow);
  if (count >= kMaxEndpoints) return fail(Kind::TooManyEndpoints);
  ++count;
  return {};
}

// The pin demand of (cell, pin) by bisection over the (cell, pin) order
// that the source binding established.
NetDemandResult<std::uint32_t> demand_ordinal_of(const std::vector<PhysicalSyntheticPinRouteDemandV0>& demands,
                                                 std::uint32_t cell, Pin pin) {
  auto it = std::lower_bound(demands.begin(), demands.end(), std::pair{cell, pin},
                             [](const PhysicalSyntheticPinRouteDemandV0& d, const std::pair<std::uint32_t, Pin>& k) {
                               return std::pair{d.logic_cell, d.logic_pin} < k;
                             });
  if (it == demands.end() || it->logic_cell != cell || it->logic_pin != pin) {
    return fail(Kind::PinDemandBindingMismatch);
  }
  return it->demand_ordinal;
}

// The document-wide uniqueness of endpoints, demand ordinals and cell pins.
struct Seen {
  EndpointSet endpoints;
  std::unordered_set<std::uint32_t> ordinals;
  std::unordered_set<std::uint64_t> cell_pins;
};

NetDemandResult<void> check_endpoint(const Endpoint& e, bool sink, Seen& seen) {
  if (const auto* d = std::get_if<net_demand_endpoint::PinDemand>(&e)) {
    const bool output = d->logic_pin == Pin::Output;
    if (d->demand_ordinal > kMaxDemandOrdinal || output == sink) return fail(Kind::InvalidPinDemandEndpoint);
    const std::uint64_t pair = (std::uint64_t{d->logic_cell} << 8) | static_cast<std::uint8_t>(d->logic_pin);
    const bool fresh_endpoint = seen.endpoints.insert(endpoint_key(e));
    const bool fresh_ordinal = seen.ordinals.insert(d->demand_ordinal).second;
    const bool fresh_pair = seen.cell_pins.insert(pair).second;
    if (!fresh_endpoint || !fresh_ordinal || !fresh_pair) return fail(Kind::DuplicateEndpoint);
    return {};
  }
  const auto& t = std::get<net_demand_endpoint::TopPort>(e);
  if (!layout_ir::is_layout_identifier(t.port_name)) return fail(Kind::InvalidText, "endpoint.port_name");
  if (!seen.endpoints.insert(endpoint_key(e))) return fail(Kind::DuplicateEndpoint);
  return {};
}

}  // namespace

std::strong_ordering compare_endpoints(const Endpoint& a, const Endpoint& b) {
  if (a.index() != b.index()) return a.index() <=> b.index();
  if (const auto* ta = std::get_if<net_demand_endpoint::TopPort>(&a)) {
    const auto& tb = std::get<net_demand_endpoint::TopPort>(b);
    // std::string compares as unsigned bytes, a proper prefix first.
    if (auto c = ta->port_name.compare(tb.port_name); c != 0) {
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return ta->bit_index <=> tb.bit_index;
  }
  const auto& da = std::get<net_demand_endpoint::PinDemand>(a);
  const auto& db = std::get<net_demand_endpoint::PinDemand>(b);
  if (auto c = da.demand_ordinal <=> db.demand_ordinal; c != 0) return c;
  if (auto c = da.logic_cell <=> db.logic_cell; c != 0) return c;
  return static_cast<std::uint8_t>(da.logic_pin) <=> static_cast<std::uint8_t>(db.logic_pin);
}

EndpointKey endpoint_key(const Endpoint& e) {
  if (const auto* t = std::get_if<net_demand_endpoint::TopPort>(&e)) return {true, t->port_name, t->bit_index, 0, 0};
  const auto& d = std::get<net_demand_endpoint::PinDemand>(e);
  return {false, {}, d.demand_ordinal, d.logic_cell, static_cast<std::uint8_t>(d.logic_pin)};
}

std::size_t EndpointKeyHash::operator()(const EndpointKey& k) const noexcept {
  std::uint64_t x = std::hash<std::string_view>{}(k.port_name);
  x ^= (std::uint64_t{k.a} << 32) ^ (std::uint64_t{k.b} << 9) ^ (std::uint64_t{k.pin} << 1) ^ (k.top_port ? 1u : 0u);
  // splitmix64's finalizer: every input bit reaches the low bits the table uses.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<std::size_t>(x ^ (x >> 31));
}

void EndpointSet::reserve(std::size_t n) {
  keys_.reserve(n);
  std::size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  if (slots > slots_.size()) grow(slots);
}

void EndpointSet::grow(std::size_t slots) {
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    std::size_t i = EndpointKeyHash{}(keys_[k]) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(k + 1);
  }
}

bool EndpointSet::insert(const EndpointKey& key) {
  if (2 * (keys_.size() + 1) > slots_.size()) grow(std::max<std::size_t>(16, 2 * slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = EndpointKeyHash{}(key) & mask;
  while (slots_[i] != 0) {
    if (keys_[slots_[i] - 1] == key) return false;
    i = (i + 1) & mask;
  }
  keys_.push_back(key);
  slots_[i] = static_cast<std::uint32_t>(keys_.size());
  return true;
}

quor_json::Result<Endpoint> read_endpoint_json(quor_base::ByteView bytes) { return quor_json::read<Endpoint>(bytes); }
quor_json::Result<Endpoint> read_endpoint_buffered_json(const quor_json::Content& content) {
  return quor_json::read_content<Endpoint>(content);
}
void write_endpoint_json(const Endpoint& endpoint, quor_json::Sink& sink) { quor_json::write_canonical(endpoint, sink); }

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (logic_netlist) return out + "(" + logic_netlist->message() + ")";
  if (route_demand_track_graph) return out + "(" + route_demand_track_graph->message() + ")";
  if (!text.empty()) return out + "(" + text + ")";
  if (kind == Kind::SinksNotCanonical || kind == Kind::InvalidNet || kind == Kind::MultipleDrivers) {
    out += "(" + std::to_string(net) + ")";
  }
  return out;
}

LogicalInputPins logical_input_pins(const LogicCellKind& kind) {
  namespace c = logic_cell;
  LogicalInputPins out;
  auto add = [&out](Pin pin, const LogicBit& bit) {
    out.pins[out.count] = pin;
    out.bits[out.count] = bit;
    ++out.count;
  };
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, c::Buf> || std::is_same_v<K, c::Not>) {
          add(Pin::A, k.a);
        } else if constexpr (std::is_same_v<K, c::And> || std::is_same_v<K, c::Or> || std::is_same_v<K, c::Xor>) {
          add(Pin::A, k.a);
          add(Pin::B, k.b);
        } else if constexpr (std::is_same_v<K, c::Mux>) {
          add(Pin::Select, k.select);
          add(Pin::WhenFalse, k.when_false);
          add(Pin::WhenTrue, k.when_true);
        } else if constexpr (std::is_same_v<K, c::DffPosedge>) {
          add(Pin::Clock, k.clock);
          add(Pin::D, k.d);
        } else {
          add(Pin::Clock, k.clock);
          add(Pin::D, k.d);
          add(Pin::Reset, k.reset);
        }
      },
      kind);
  return out;
}

NetDemandResult<void> validate_source_binding(const LogicNetlist& netlist, const TrackGraph& g) {
  if (auto v = netlist.validate(); !v) {
    return std::unexpected(Error{Kind::LogicNetlist, {}, 0, std::move(v.error()), std::nullopt});
  }
  if (auto v = g.validate(); !v) return fail_track_graph(std::move(v.error()));
  if (netlist.nets.size() > kMaxCommodities) return fail(Kind::TooManyCommodities);
  std::vector<std::pair<std::uint32_t, Pin>> expected;
  for (const auto& cell : netlist.cells) {
    expected.emplace_back(cell.id, Pin::Output);
    const auto inputs = logical_input_pins(cell.kind);
    for (std::size_t i = 0; i < inputs.count; ++i) expected.emplace_back(cell.id, inputs.pins[i]);
    // A valid track graph holds at most 16384 demands; stop growing past it.
    if (expected.size() > g.pin_demands.size()) return fail(Kind::PinDemandBindingMismatch);
  }
  std::sort(expected.begin(), expected.end());
  if (expected.size() != g.pin_demands.size()) return fail(Kind::PinDemandBindingMismatch);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const auto& d = g.pin_demands[k];
    if (d.logic_cell != expected[k].first || d.logic_pin != expected[k].second) {
      return fail(Kind::PinDemandBindingMismatch);
    }
  }
  return {};
}

NetDemandResult<void> push_sink(std::vector<std::vector<Endpoint>>& sinks, std::uint64_t& endpoint_count,
                                std::uint64_t net, Endpoint endpoint) {
  if (auto v = count_endpoint(endpoint_count); !v) return v;
  if (net >= sinks.size()) return fail_net(Kind::InvalidNet, net);
  sinks[net].push_back(std::move(endpoint));
  return {};
}

NetDemandResult<std::vector<PhysicalSyntheticNetDemandCommodityV0>> expected_commodities(
    const LogicNetlist& netlist, const std::vector<PhysicalSyntheticPinRouteDemandV0>& demands) {
  const std::size_t nets = netlist.nets.size();
  std::vector<std::optional<Endpoint>> drivers(nets);
  std::vector<std::vector<Endpoint>> sinks(nets);
  std::uint64_t count = 0;
  auto store_driver = [&](std::uint64_t net, Endpoint e) -> NetDemandResult<void> {
    if (net >= nets) return fail_net(Kind::InvalidNet, net);
    if (drivers[net]) return fail_net(Kind::MultipleDrivers, net);
    drivers[net] = std::move(e);
    return {};
  };
  for (const auto& port : netlist.ports) {
    for (std::size_t i = 0; i < port.bits_lsb0.size(); ++i) {
      const auto net = net_of(port.bits_lsb0[i]);
      if (!net) continue;
      if (i > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
      auto e = top_port_endpoint(port.name, static_cast<std::uint32_t>(i));
      if (port.direction == LogicPortDirection::Output) {
        if (auto v = push_sink(sinks, count, *net, std::move(e)); !v) return std::unexpected(std::move(v.error()));
      } else {
        if (auto v = count_endpoint(count); !v) return std::unexpected(std::move(v.error()));
        if (auto v = store_driver(*net, std::move(e)); !v) return std::unexpected(std::move(v.error()));
      }
    }
  }
  for (const auto& cell : netlist.cells) {
    auto output = demand_ordinal_of(demands, cell.id, Pin::Output);
    if (!output) return std::unexpected(std::move(output.error()));
    if (auto v = count_endpoint(count); !v) return std::unexpected(std::move(v.error()));
    if (auto v = store_driver(cell.output, pin_demand_endpoint(*output, cell.id, Pin::Output)); !v) {
      return std::unexpected(std::move(v.error()));
    }
    const auto inputs = logical_input_pins(cell.kind);
    for (std::size_t i = 0; i < inputs.count; ++i) {
      const auto net = net_of(inputs.bits[i]);
      if (!net) continue;
      auto ordinal = demand_ordinal_of(demands, cell.id, inputs.pins[i]);
      if (!ordinal) return std::unexpected(std::move(ordinal.error()));
      if (auto v = push_sink(sinks, count, *net, pin_demand_endpoint(*ordinal, cell.id, inputs.pins[i])); !v) {
        return std::unexpected(std::move(v.error()));
      }
    }
  }
  std::vector<PhysicalSyntheticNetDemandCommodityV0> out;
  out.reserve(nets);
  for (std::size_t n = 0; n < nets; ++n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
    if (!drivers[n]) return fail_net(Kind::InvalidNet, n);
    std::sort(sinks[n].begin(), sinks[n].end(),
              [](const Endpoint& a, const Endpoint& b) { return compare_endpoints(a, b) < 0; });
    out.push_back({static_cast<std::uint32_t>(n), std::move(*drivers[n]), std::move(sinks[n])});
  }
  return out;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

NetDemandResult<void> Doc::validate() const {
  if (schema != kNetDemandCommodityGraphSchemaV0) return fail(Kind::UnsupportedSchema, schema);
  if (!layout_ir::is_layout_identifier(producer.id)) return fail(Kind::InvalidText, "producer.id");
  if (!layout_ir::is_layout_identifier(producer.version)) return fail(Kind::InvalidText, "producer.version");
  if (!layout_ir::is_layout_identifier(producer.algorithm_id)) return fail(Kind::InvalidText, "producer.algorithm_id");
  if (!layout_ir::is_layout_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidText, "producer.algorithm_version");
  }
  if (!detail::is_digest(logic_netlist_sha256)) return fail(Kind::InvalidSha256, "logic_netlist_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (commodities.size() > kMaxCommodities) return fail(Kind::TooManyCommodities);
  Seen seen;
  const std::size_t room = bounded_endpoint_count(commodities, kMaxEndpoints);
  seen.endpoints.reserve(room);
  seen.ordinals.reserve(std::min<std::size_t>(room, kMaxDemandOrdinal + 1));
  seen.cell_pins.reserve(std::min<std::size_t>(room, kMaxDemandOrdinal + 1));
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < commodities.size(); ++i) {
    const auto& c = commodities[i];
    if (c.logic_net != i) return fail(Kind::CommodityNotCanonical);
    if (auto v = check_endpoint(c.driver, false, seen); !v) return v;
    for (std::size_t s = 1; s < c.sinks.size(); ++s) {
      if (compare_endpoints(c.sinks[s - 1], c.sinks[s]) >= 0) return fail_net(Kind::SinksNotCanonical, c.logic_net);
    }
    for (const auto& sink : c.sinks) {
      if (auto v = check_endpoint(sink, true, seen); !v) return v;
    }
    count += 1 + c.sinks.size();
    if (count > kMaxEndpoints) return fail(Kind::TooManyEndpoints);
  }
  return {};
}

NetDemandResult<void> Doc::validate_against_inputs(const LogicNetlist& netlist, const TrackGraph& g) const {
  if (auto v = validate(); !v) return v;
  if (auto v = validate_source_binding(netlist, g); !v) return v;
  if (deterministic_seed != g.deterministic_seed) return fail(Kind::InputMismatch);
  if (logic_netlist_sha256 != netlist.content_sha256()) return fail(Kind::InputMismatch);
  auto identity = track_graph_identity(g);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != route_demand_track_graph_sha256) return fail(Kind::InputMismatch);
  auto expected = expected_commodities(netlist, g.pin_demands);
  if (!expected) return std::unexpected(std::move(expected.error()));
  if (*expected != commodities) return fail(Kind::InputMismatch);
  return {};
}

NetDemandResult<Doc> Doc::derive(const LogicNetlist& netlist, const TrackGraph& g,
                                 PhysicalNetDemandCommodityGraphProducerV0 producer) {
  if (auto v = validate_source_binding(netlist, g); !v) return std::unexpected(std::move(v.error()));
  Doc doc;
  doc.schema = std::string(kNetDemandCommodityGraphSchemaV0);
  doc.logic_netlist_sha256 = netlist.content_sha256();
  auto identity = track_graph_identity(g);
  if (!identity) return std::unexpected(std::move(identity.error()));
  doc.route_demand_track_graph_sha256 = std::move(*identity);
  auto commodities = expected_commodities(netlist, g.pin_demands);
  if (!commodities) return std::unexpected(std::move(commodities.error()));
  doc.commodities = std::move(*commodities);
  doc.deterministic_seed = g.deterministic_seed;
  doc.producer = std::move(producer);
  if (auto v = doc.validate_against_inputs(netlist, g); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

NetDemandResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

NetDemandResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_net_demand
