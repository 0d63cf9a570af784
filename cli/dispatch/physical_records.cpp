#include "cli/dispatch/physical_records.hpp"

#include "base/json/unique_keys.hpp"

#include "base/hash/sha256.hpp"

namespace quor_cli::dispatch::physical {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

using quor_json::Writer;

void text(Writer& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.string(value);
}
void u64(Writer& w, std::string_view key, std::uint64_t value) {
  w.key(key);
  w.u64(value);
}
void bit(Writer& w, std::string_view key, const LogicBit& b) {
  w.key(key);
  write_logic_bit(w, b);
}
template <class T>
void list(Writer& w, std::string_view key, const std::vector<T>& items) {
  w.key(key);
  w.begin_array();
  for (const auto& i : items) i.write_json(w);
  w.end_array();
}

constexpr std::array<std::string_view, 9> kPinWords{"output",    "a",     "b", "select", "when_false",
                                                    "when_true", "clock", "d", "reset"};

// A unit word: the string, or a one-member object naming it with null.
const std::string* unit_word(const quor_json::Value& v) {
  if (const auto* s = v.as_string()) return s;
  const auto* obj = v.as_object();
  if (obj != nullptr && obj->size() == 1 && (*obj)[0].second.is_null()) return &(*obj)[0].first;
  return nullptr;
}

}  // namespace

const std::array<std::string_view, kAuthorityFlags> kAuthorityNames{
    "read_only_output_set_verification", "strict_layout_ir_semantics",  "geometry_digest_recomputation",
    "connectivity_digest_recomputation", "exact_projection_segment_mapping", "source_logic_netlist_equivalence",
    "routed_layout_ir_materialization",  "route_search",                 "route_optimization",
    "full_netlist_routing",              "via_routing",                  "multilayer_routing",
    "detailed_routing",                  "def",                          "lef_pdk",
    "drc",                               "timing",                       "rc_signoff",
    "external_tool",                     "cloud",                        "product",
    "commercial",                        "foundry"};

void write_logic_bit(Writer& w, const LogicBit& b) {
  switch (b.kind) {
    case LogicBit::Kind::Zero: w.string("zero"); return;
    case LogicBit::Kind::One: w.string("one"); return;
    case LogicBit::Kind::Net:
      w.begin_object();
      u64(w, "net", b.net);
      w.end_object();
      return;
  }
}

std::expected<LogicBit, std::string> read_logic_bit(const quor_json::Value& v) {
  if (const auto* word = unit_word(v)) {
    if (*word == "zero") return LogicBit{LogicBit::Kind::Zero, 0};
    if (*word == "one") return LogicBit{LogicBit::Kind::One, 0};
  }
  if (const auto* obj = v.as_object(); obj != nullptr && obj->size() == 1 && (*obj)[0].first == "net") {
    const auto* n = (*obj)[0].second.as_number();
    if (n != nullptr && n->kind == quor_json::Number::Kind::U64 && n->u <= UINT32_MAX)
      return LogicBit{LogicBit::Kind::Net, static_cast<std::uint32_t>(n->u)};
    return std::unexpected(std::string("net id must be an unsigned 32-bit integer"));
  }
  return std::unexpected(std::string("unknown logic bit"));
}

std::expected<PublicPhysicalAsyncResetPolarity, std::string> read_reset_polarity(const quor_json::Value& v) {
  if (const auto* word = unit_word(v)) {
    if (*word == "active_high") return PublicPhysicalAsyncResetPolarity::ActiveHigh;
    if (*word == "active_low") return PublicPhysicalAsyncResetPolarity::ActiveLow;
  }
  return std::unexpected(std::string("unknown reset polarity"));
}

void PublicPhysicalRouteSearchPolicyManifestArtifactV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRouteSearchPolicyManifestV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRouteSearchPolicyProducerV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalTerminalAnchorSourceV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticManifestV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticArtifactV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticInputV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticInputLogicV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticAuthorityV0::write_json(Writer& w) const {
  w.begin_object();
  for (std::size_t i = 0; i < kAuthorityFlags; ++i) {
    w.key(kAuthorityNames[i]);
    w.boolean(flags[i]);
  }
  w.end_object();
}

void PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0::write_json(Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalLogicPort::write_json(Writer& w) const {
  w.begin_object();
  text(w, "name", name);
  text(w, "direction", direction == LogicPortDirection::Input ? "input" : "output");
  w.key("bits_lsb0");
  w.begin_array();
  for (const auto& b : bits_lsb0) write_logic_bit(w, b);
  w.end_array();
  w.end_object();
}

void PublicPhysicalLogicCellKind::write_json(Writer& w) const {
  w.begin_object();
  std::visit(Overload{[&](const Buf& k) { text(w, "op", "buf"), bit(w, "a", k.a); },
                      [&](const Not& k) { text(w, "op", "not"), bit(w, "a", k.a); },
                      [&](const And& k) { text(w, "op", "and"), bit(w, "a", k.a), bit(w, "b", k.b); },
                      [&](const Or& k) { text(w, "op", "or"), bit(w, "a", k.a), bit(w, "b", k.b); },
                      [&](const Xor& k) { text(w, "op", "xor"), bit(w, "a", k.a), bit(w, "b", k.b); },
                      [&](const Mux& k) {
                        text(w, "op", "mux");
                        bit(w, "select", k.select);
                        bit(w, "when_false", k.when_false);
                        bit(w, "when_true", k.when_true);
                      },
                      [&](const DffPosedge& k) {
                        text(w, "op", "dff_posedge");
                        bit(w, "clock", k.clock);
                        bit(w, "d", k.d);
                      },
                      [&](const DffPosedgeAsyncReset& k) {
                        text(w, "op", "dff_posedge_async_reset");
                        bit(w, "clock", k.clock);
                        bit(w, "d", k.d);
                        bit(w, "reset", k.reset);
                        text(w, "reset_polarity",
                             k.reset_polarity == PublicPhysicalAsyncResetPolarity::ActiveHigh ? "active_high"
                                                                                              : "active_low");
                        bit(w, "reset_value", k.reset_value);
                      }},
             kind);
  w.end_object();
}

std::expected<PublicPhysicalLogicCellKind, std::string> PublicPhysicalLogicCellKind::read(const quor_json::Content& c) {
  auto v = quor_json::unique_keys_value(c);
  if (!v) return std::unexpected(v.error().describe());
  return read(*v);
}

std::expected<PublicPhysicalLogicCellKind, std::string> PublicPhysicalLogicCellKind::read(const quor_json::Value& v) {
  using R = std::expected<PublicPhysicalLogicCellKind, std::string>;
  const auto* obj = v.as_object();
  const quor_json::Value* op = obj ? v.find("op") : nullptr;
  if (op == nullptr || op->as_string() == nullptr) return std::unexpected(std::string("cell kind needs an op"));
  const std::string& word = *op->as_string();
  std::vector<std::string_view> expected_keys{"op"};
  auto input = [&](std::string_view key, LogicBit& out) -> std::expected<void, std::string> {
    expected_keys.push_back(key);
    const auto* m = v.find(key);
    if (m == nullptr) return std::unexpected("missing field `" + std::string(key) + "`");
    auto b = read_logic_bit(*m);
    if (!b) return std::unexpected(b.error());
    out = *b;
    return {};
  };
  PublicPhysicalLogicCellKind k;
  std::expected<void, std::string> ok;
  auto all = [&](std::initializer_list<std::pair<std::string_view, LogicBit*>> inputs) {
    for (const auto& [key, out] : inputs) {
      ok = input(key, *out);
      if (!ok) return;
    }
  };
  if (word == "buf" || word == "not") {
    LogicBit a;
    all({{"a", &a}});
    k.kind = word == "buf" ? decltype(k.kind)(Buf{a}) : decltype(k.kind)(Not{a});
  } else if (word == "and" || word == "or" || word == "xor") {
    LogicBit a, b;
    all({{"a", &a}, {"b", &b}});
    if (word == "and") k.kind = And{a, b};
    if (word == "or") k.kind = Or{a, b};
    if (word == "xor") k.kind = Xor{a, b};
  } else if (word == "mux") {
    Mux m;
    all({{"select", &m.select}, {"when_false", &m.when_false}, {"when_true", &m.when_true}});
    k.kind = m;
  } else if (word == "dff_posedge") {
    DffPosedge d;
    all({{"clock", &d.clock}, {"d", &d.d}});
    k.kind = d;
  } else if (word == "dff_posedge_async_reset") {
    DffPosedgeAsyncReset d;
    all({{"clock", &d.clock}, {"d", &d.d}, {"reset", &d.reset}});
    if (ok) {
      expected_keys.push_back("reset_polarity");
      const auto* p = v.find("reset_polarity");
      if (p == nullptr) return R(std::unexpect, "missing field `reset_polarity`");
      auto polarity = read_reset_polarity(*p);
      if (!polarity) return R(std::unexpect, polarity.error());
      d.reset_polarity = *polarity;
      ok = input("reset_value", d.reset_value);
    }
    k.kind = d;
  } else {
    return std::unexpected("unknown cell kind `" + word + "`");
  }
  if (!ok) return std::unexpected(ok.error());
  if (obj->size() != expected_keys.size()) return std::unexpected(std::string("unknown field in cell kind"));
  return k;
}

void PublicPhysicalLogicCell::write_json(Writer& w) const {
  w.begin_object();
  u64(w, "id", id);
  text(w, "name", name);
  u64(w, "output", output);
  w.key("kind");
  kind.write_json(w);
  w.end_object();
}

void PublicPhysicalSourceEndpoint::write_json(Writer& w) const {
  w.begin_object();
  std::visit(Overload{[&](const TopPort& p) {
                        text(w, "kind", "top_port");
                        text(w, "port_name", p.port_name);
                        u64(w, "bit_index", p.bit_index);
                      },
                      [&](const InstancePin& p) {
                        text(w, "kind", "instance_pin");
                        u64(w, "logic_cell", p.logic_cell);
                        text(w, "pin", kPinWords[static_cast<std::size_t>(p.pin)]);
                      }},
             endpoint);
  w.end_object();
}

void PublicPhysicalSourceEndpointProjectionNet::write_json(Writer& w) const {
  w.begin_object();
  u64(w, "logic_net", logic_net);
  list(w, "endpoints", endpoints);
  w.end_object();
}

void PublicPhysicalMaterializationInput::write_json(Writer& w) const {
  w.begin_object();
  text(w, "role", role);
  text(w, "artifact_schema", artifact_schema);
  text(w, "sha256", sha256);
  w.end_object();
}

namespace {

template <class F>
std::string compact(F&& body) {
  quor_json::StringSink sink;
  {
    Writer w(sink, quor_json::Layout::Compact);
    body(w);
    w.flush();
  }
  return std::move(sink.out);
}

}  // namespace

std::string source_endpoint_projection_json(const PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0& source,
                                            const std::vector<PublicPhysicalSourceEndpointProjectionNet>& nets) {
  return compact([&](Writer& w) {
    w.begin_object();
    text(w, "schema", "tessavirn.physical.routed-layout-ir-source-endpoint-projection.v0");
    w.key("source_logic_netlist");
    source.write_json(w);
    list(w, "nets", nets);
    w.end_object();
  });
}

std::string materialization_input_identity_json(const std::vector<PublicPhysicalMaterializationInput>& inputs) {
  return compact([&](Writer& w) {
    w.begin_object();
    text(w, "schema", "physical-routed-layout-ir-materialization-input-identity.v0");
    text(w, "numeric_policy_id", "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0");
    list(w, "inputs", inputs);
    w.end_object();
  });
}

std::expected<void, std::string> check_materialization_input_identity(
    const std::vector<PublicPhysicalMaterializationInput>& inputs, std::string_view expected_sha256) {
  if (quor_base::hash::sha256_hex(materialization_input_identity_json(inputs)) != expected_sha256)
    return std::unexpected(std::string(kInvalidMaterializationIdentity));
  return {};
}

}  // namespace quor_cli::dispatch::physical
