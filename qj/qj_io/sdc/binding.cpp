// Binding a constraint set to the port bits of one logic netlist, and the
// canonical JSON of the result. Every budget (port bits, object references,
// copied string bytes, result bytes) is settled on counts and borrowed views
// before anything proportional to the result is allocated.
#include <algorithm>
#include <map>
#include <new>

#include "qj/qj_io/sdc/sdc.hpp"

namespace qj_io::sdc {
namespace {

using K = SdcSubsetErrorKind;
using Bit = SdcResolvedPortBitV1;
using BitList = std::vector<Bit>;
using quor_eda_artifacts::LogicNetlist;
using quor_eda_artifacts::LogicPortDirection;

// A port bit that still borrows its port name from the netlist.
struct SourceResolvedPortBit {
  const std::string* port = nullptr;
  std::uint32_t bit_index = 0;
  std::uint32_t net_id = 0;
  SdcResolvedPortDirectionV1 direction = SdcResolvedPortDirectionV1::Input;

  Bit to_owned() const {
    return Bit{"port/" + *port + "[" + std::to_string(bit_index) + "]", *port, bit_index, direction, net_id};
  }
};

struct ClockBinding {
  const std::string* clock = nullptr;
  SourceResolvedPortBit target;
};

struct SdcResolutionPreflight {
  std::vector<SourceResolvedPortBit> inputs;
  std::vector<SourceResolvedPortBit> outputs;
  std::vector<ClockBinding> clocks;
};

const ClockBinding* source_clock(const std::vector<ClockBinding>& bindings, std::string_view name) {
  for (const auto& b : bindings) {
    if (*b.clock == name) return &b;
  }
  return nullptr;
}

struct ByteSum {
  std::uint64_t total = 0;
  bool ok = true;
  void add(std::uint64_t n) { ok = ok && !__builtin_add_overflow(total, n, &total); }
  void add(std::optional<std::uint64_t> n) {
    if (!n) {
      ok = false;
    } else {
      add(*n);
    }
  }
  void add(const ByteSum& other) {
    ok = ok && other.ok;
    add(other.total);
  }
};

std::optional<std::uint64_t> sid(const SourceResolvedPortBit& b) {
  return stable_port_bit_id_bytes(b.port->size(), b.bit_index);
}

ByteSum target_slice_string_bytes(const std::vector<SourceResolvedPortBit>& list) {
  ByteSum s;
  for (const auto& b : list) {
    s.add(static_cast<std::uint64_t>(b.port->size()));
    s.add(sid(b));
  }
  return s;
}

// ---------- the document's JSON, through one borrowed view ----------

struct ProjectedResolvedPrimaryClock {
  std::string_view name;
  std::uint64_t period_fs = 0;
  const Bit* target = nullptr;
};
struct ProjectedResolvedClockValue {
  std::string_view clock;
  std::string_view clock_target_id;
  std::uint64_t value_fs = 0;
};
struct ProjectedResolvedWholeInterfaceDelay {
  SdcIoDelayDirectionV1 direction = SdcIoDelayDirectionV1::Input;
  std::string_view clock;
  std::string_view clock_target_id;
  std::uint64_t delay_fs = 0;
  const BitList* targets = nullptr;
};
struct ProjectedResolvedWholeInterfacePath {
  const SdcWholeInterfacePathConstraintV1* constraint = nullptr;
  const BitList* from = nullptr;
  const BitList* to = nullptr;
};
struct ProjectedResolvedBindings {
  std::string_view schema, subset_id, top, constraint_set_sha256, logic_netlist_content_sha256;
  std::vector<ProjectedResolvedPrimaryClock> clocks;
  std::vector<ProjectedResolvedClockValue> clock_uncertainties;
  std::vector<ProjectedResolvedClockValue> clock_transitions;
  std::vector<ProjectedResolvedWholeInterfaceDelay> whole_interface_delays;
  std::vector<ProjectedResolvedWholeInterfacePath> whole_interface_paths;
  SdcResolvedAuthorityV1 authority;
};

ProjectedResolvedBindings project(const SdcResolvedBindingsV1& d) {
  ProjectedResolvedBindings p{d.schema, d.subset_id, d.top, d.constraint_set_sha256, d.logic_netlist_content_sha256,
                              {}, {}, {}, {}, {}, d.authority};
  p.clocks.reserve(d.clocks.size());
  for (const auto& c : d.clocks) p.clocks.push_back({c.name, c.period_fs, &c.target});
  for (const auto& v : d.clock_uncertainties) p.clock_uncertainties.push_back({v.clock, v.clock_target_id, v.value_fs});
  for (const auto& v : d.clock_transitions) p.clock_transitions.push_back({v.clock, v.clock_target_id, v.value_fs});
  for (const auto& v : d.whole_interface_delays)
    p.whole_interface_delays.push_back({v.direction, v.clock, v.clock_target_id, v.delay_fs, &v.targets});
  for (const auto& v : d.whole_interface_paths) p.whole_interface_paths.push_back({&v.constraint, &v.from, &v.to});
  return p;
}

void write_bits(quor_json::Writer& w, const BitList& bits) {
  w.begin_array();
  for (const auto& b : bits) quor_json::write(w, b);
  w.end_array();
}

void write_value(quor_json::Writer& w, const ProjectedResolvedClockValue& v) {
  w.begin_object();
  w.quoted_key("\"clock\"");
  w.string(v.clock);
  w.quoted_key("\"clock_target_id\"");
  w.string(v.clock_target_id);
  w.quoted_key("\"value_fs\"");
  w.u64(v.value_fs);
  w.end_object();
}

void write_projected(quor_json::Writer& w, const ProjectedResolvedBindings& d) {
  w.begin_object();
  w.quoted_key("\"schema\"");
  w.string(d.schema);
  w.quoted_key("\"subset_id\"");
  w.string(d.subset_id);
  w.quoted_key("\"top\"");
  w.string(d.top);
  w.quoted_key("\"constraint_set_sha256\"");
  w.string(d.constraint_set_sha256);
  w.quoted_key("\"logic_netlist_content_sha256\"");
  w.string(d.logic_netlist_content_sha256);
  w.quoted_key("\"clocks\"");
  w.begin_array();
  for (const auto& c : d.clocks) {
    w.begin_object();
    w.quoted_key("\"name\"");
    w.string(c.name);
    w.quoted_key("\"period_fs\"");
    w.u64(c.period_fs);
    w.quoted_key("\"target\"");
    quor_json::write(w, *c.target);
    w.end_object();
  }
  w.end_array();
  w.quoted_key("\"clock_uncertainties\"");
  w.begin_array();
  for (const auto& v : d.clock_uncertainties) write_value(w, v);
  w.end_array();
  w.quoted_key("\"clock_transitions\"");
  w.begin_array();
  for (const auto& v : d.clock_transitions) write_value(w, v);
  w.end_array();
  w.quoted_key("\"whole_interface_delays\"");
  w.begin_array();
  for (const auto& v : d.whole_interface_delays) {
    w.begin_object();
    w.quoted_key("\"direction\"");
    w.string(v.direction == SdcIoDelayDirectionV1::Input ? "input" : "output");
    w.quoted_key("\"clock\"");
    w.string(v.clock);
    w.quoted_key("\"clock_target_id\"");
    w.string(v.clock_target_id);
    w.quoted_key("\"delay_fs\"");
    w.u64(v.delay_fs);
    w.quoted_key("\"targets\"");
    write_bits(w, *v.targets);
    w.end_object();
  }
  w.end_array();
  w.quoted_key("\"whole_interface_paths\"");
  w.begin_array();
  for (const auto& v : d.whole_interface_paths) {
    w.begin_object();
    w.quoted_key("\"constraint\"");
    quor_json::write(w, *v.constraint);
    w.quoted_key("\"from\"");
    write_bits(w, *v.from);
    w.quoted_key("\"to\"");
    write_bits(w, *v.to);
    w.end_object();
  }
  w.end_array();
  w.quoted_key("\"authority\"");
  w.begin_object();
  w.quoted_key("\"object_resolution\"");
  w.boolean(d.authority.object_resolution);
  w.quoted_key("\"timing_analysis\"");
  w.boolean(d.authority.timing_analysis);
  w.quoted_key("\"signoff\"");
  w.boolean(d.authority.signoff);
  w.end_object();
  w.end_object();
}

// The bounded measuring pass; its failure as the module's error.
SdcResult<std::uint64_t> measure(const ProjectedResolvedBindings& view) {
  BoundedJsonCountingWriter counter(kMaxResultBytes);
  {
    quor_json::Writer w(counter, quor_json::Layout::Compact);
    write_projected(w, view);
    w.flush();
  }
  if (counter.exceeded()) return std::unexpected(SdcSubsetError::of(K::ResultTooLarge));
  return counter.count();
}

SdcSubsetError invalid_netlist(std::string message) {
  return SdcSubsetError::named(K::InvalidNetlist, std::move(message));
}

}  // namespace

void BoundedJsonCountingWriter::append(std::string_view bytes) {
  if (exceeded_) return;
  std::uint64_t next = 0;
  if (__builtin_add_overflow(count_, static_cast<std::uint64_t>(bytes.size()), &next)) {
    exceeded_ = true;
    failure_ = "SDC resolved result length overflow";
    return;
  }
  if (next > limit_) {
    exceeded_ = true;
    failure_ = "SDC resolved result exceeds bounded size";
    return;
  }
  count_ = next;
}

std::optional<std::uint64_t> stable_port_bit_id_bytes(std::uint64_t port_length, std::uint64_t bit_index) {
  std::uint64_t digits = 1;
  for (std::uint64_t v = bit_index; v >= 10; v /= 10) ++digits;
  std::uint64_t n = 0;
  if (__builtin_add_overflow(port_length, 7, &n) || __builtin_add_overflow(n, digits, &n)) return std::nullopt;
  return n;
}

SdcResult<SdcResolvedBindingsV1> resolve_sdc_against_logic_netlist_v1(const SdcConstraintSetV1& set,
                                                                       const LogicNetlist& netlist) {
  // 1-3: both inputs valid, and the set's canonical text.
  if (auto v = validate_constraint_set(set); !v) return std::unexpected(std::move(v.error()));
  if (auto v = netlist.validate(); !v) return std::unexpected(invalid_netlist(v.error().message()));
  auto canonical = export_canonical_sdc_subset_v1(set);
  if (!canonical) return std::unexpected(std::move(canonical.error()));

  // 4: every net bit of every port, by direction; constant output bits are
  // left out.
  SdcResolutionPreflight pre;
  for (const auto& port : netlist.ports) {
    const bool input = port.direction == LogicPortDirection::Input;
    for (std::size_t i = 0; i < port.bits_lsb0.size(); ++i) {
      auto net = quor_eda_artifacts::net_of(port.bits_lsb0[i]);
      if (!net) {
        if (input) return std::unexpected(invalid_netlist("input port `" + port.name + "` contains a constant bit"));
        continue;
      }
      if (i > UINT32_MAX) return std::unexpected(SdcSubsetError::of(K::DesignTooLarge));
      SourceResolvedPortBit b{&port.name, static_cast<std::uint32_t>(i), *net,
                              input ? SdcResolvedPortDirectionV1::Input : SdcResolvedPortDirectionV1::Output};
      (input ? pre.inputs : pre.outputs).push_back(b);
      if (pre.inputs.size() + pre.outputs.size() > kMaxPortBits)
        return std::unexpected(SdcSubsetError::of(K::DesignTooLarge));
    }
  }

  // 5: each clock on its one scalar input bit.
  for (const auto& clock : set.clocks) {
    const quor_eda_artifacts::LogicPort* port = nullptr;
    for (const auto& p : netlist.ports) {
      if (p.name == clock.port) {
        port = &p;
        break;
      }
    }
    if (port == nullptr) return std::unexpected(SdcSubsetError::clock_port(K::MissingClockPort, clock.name, clock.port));
    if (port->direction != LogicPortDirection::Input)
      return std::unexpected(SdcSubsetError::clock_port(K::ClockPortNotInput, clock.name, clock.port));
    auto net = port->bits_lsb0.size() == 1 ? quor_eda_artifacts::net_of(port->bits_lsb0[0]) : std::nullopt;
    if (clock.port_bit_index != 0 || !net)
      return std::unexpected(SdcSubsetError::clock_port(K::ClockPortNotScalar, clock.name, clock.port));
    pre.clocks.push_back({&clock.name, {&port->name, 0, *net, SdcResolvedPortDirectionV1::Input}});
  }

  // 6-7: references and the object-reference budget.
  for (const auto& u : set.clock_uncertainties) {
    if (!source_clock(pre.clocks, u.clock)) return std::unexpected(SdcSubsetError::named(K::UnknownClock, u.clock));
  }
  for (const auto& t : set.clock_transitions) {
    if (!source_clock(pre.clocks, t.clock)) return std::unexpected(SdcSubsetError::named(K::UnknownClock, t.clock));
  }
  std::uint64_t references = 0;
  auto empty_selector = [](std::string_view direction) {
    SdcSubsetError e = SdcSubsetError::of(K::EmptySelector);
    e.direction = direction;
    return e;
  };
  for (const auto& d : set.whole_interface_delays) {
    const bool input = d.direction == SdcIoDelayDirectionV1::Input;
    const auto& side = input ? pre.inputs : pre.outputs;
    if (side.empty()) return std::unexpected(empty_selector(input ? "input" : "output"));
    references += side.size();
    if (references > kMaxObjectReferences) return std::unexpected(SdcSubsetError::of(K::TooManyObjectReferences));
    if (!source_clock(pre.clocks, d.clock)) return std::unexpected(SdcSubsetError::named(K::UnknownClock, d.clock));
  }
  for (std::size_t i = 0; i < set.whole_interface_paths.size(); ++i) {
    if (pre.inputs.empty()) return std::unexpected(empty_selector("input"));
    if (pre.outputs.empty()) return std::unexpected(empty_selector("output"));
    references += pre.inputs.size() + pre.outputs.size();
    if (references > kMaxObjectReferences) return std::unexpected(SdcSubsetError::of(K::TooManyObjectReferences));
  }

  // 8: the strings the result will copy, estimated before any is copied.
  ByteSum bytes;
  bytes.add(static_cast<std::uint64_t>(kResolvedBindingsSchema.size()));
  bytes.add(static_cast<std::uint64_t>(set.subset_id.size()));
  bytes.add(static_cast<std::uint64_t>(netlist.top.size()));
  bytes.add(std::uint64_t{128});
  const ByteSum in_bytes = target_slice_string_bytes(pre.inputs);
  const ByteSum out_bytes = target_slice_string_bytes(pre.outputs);
  bytes.add(in_bytes);
  bytes.add(out_bytes);
  for (const auto& c : pre.clocks) {
    const auto name = static_cast<std::uint64_t>(c.clock->size());
    bytes.add(name);
    bytes.add(name);
    bytes.add(sid(c.target));
    bytes.add(sid(c.target));
    bytes.add(static_cast<std::uint64_t>(c.target.port->size()));
  }
  auto clock_reference = [&](std::string_view clock) {
    bytes.add(static_cast<std::uint64_t>(clock.size()));
    bytes.add(sid(source_clock(pre.clocks, clock)->target));
  };
  for (const auto& u : set.clock_uncertainties) clock_reference(u.clock);
  for (const auto& t : set.clock_transitions) clock_reference(t.clock);
  for (const auto& d : set.whole_interface_delays) {
    clock_reference(d.clock);
    bytes.add(d.direction == SdcIoDelayDirectionV1::Input ? in_bytes : out_bytes);
  }
  for (std::size_t i = 0; i < set.whole_interface_paths.size(); ++i) {
    bytes.add(in_bytes);
    bytes.add(out_bytes);
  }
  if (!bytes.ok || bytes.total > kMaxClonedStringBytes)
    return std::unexpected(SdcSubsetError::of(K::TooManyClonedStringBytes));

  // 9: owned bit lists in stable-id byte order.
  BitList inputs, outputs;
  inputs.reserve(pre.inputs.size());
  outputs.reserve(pre.outputs.size());
  for (const auto& b : pre.inputs) inputs.push_back(b.to_owned());
  for (const auto& b : pre.outputs) outputs.push_back(b.to_owned());
  auto by_id = [](const Bit& a, const Bit& b) { return a.stable_id < b.stable_id; };
  std::stable_sort(inputs.begin(), inputs.end(), by_id);
  std::stable_sort(outputs.begin(), outputs.end(), by_id);

  // 10: identities of both inputs.
  const std::string constraint_sha = sdc_subset_sha256(*canonical);
  const std::string netlist_sha = netlist.content_sha256();

  // 11: measure the final document through a borrowed view.
  auto target_of = [&](const ClockBinding& c) -> const Bit* {
    const std::string id = "port/" + *c.target.port + "[0]";
    auto it = std::lower_bound(inputs.begin(), inputs.end(), id,
                               [](const Bit& b, const std::string& key) { return b.stable_id < key; });
    return it != inputs.end() && it->stable_id == id ? &*it : nullptr;
  };
  std::vector<const Bit*> targets;
  targets.reserve(pre.clocks.size());
  for (const auto& c : pre.clocks) {
    const Bit* t = target_of(c);
    if (t == nullptr)
      return std::unexpected(
          SdcSubsetError::named(K::SerializationFailed, "semantic preflight resolved every primary clock target"));
    targets.push_back(t);
  }
  auto first_target_id = [&](std::string_view clock) -> std::string_view {
    for (std::size_t i = 0; i < pre.clocks.size(); ++i) {
      if (*pre.clocks[i].clock == clock) return targets[i]->stable_id;
    }
    return {};
  };
  ProjectedResolvedBindings view{kResolvedBindingsSchema, set.subset_id, netlist.top, constraint_sha, netlist_sha,
                                 {}, {}, {}, {}, {}, SdcResolvedAuthorityV1{}};
  for (std::size_t i = 0; i < set.clocks.size(); ++i)
    view.clocks.push_back({set.clocks[i].name, set.clocks[i].period_fs, targets[i]});
  for (const auto& u : set.clock_uncertainties)
    view.clock_uncertainties.push_back({u.clock, first_target_id(u.clock), u.uncertainty_fs});
  for (const auto& t : set.clock_transitions)
    view.clock_transitions.push_back({t.clock, first_target_id(t.clock), t.transition_fs});
  for (const auto& d : set.whole_interface_delays)
    view.whole_interface_delays.push_back({d.direction, d.clock, first_target_id(d.clock), d.delay_fs,
                                           d.direction == SdcIoDelayDirectionV1::Input ? &inputs : &outputs});
  for (const auto& p : set.whole_interface_paths) view.whole_interface_paths.push_back({&p, &inputs, &outputs});
  if (auto m = measure(view); !m) return std::unexpected(std::move(m.error()));

  // 12: the owned document.
  SdcResolvedBindingsV1 doc;
  doc.schema = std::string(kResolvedBindingsSchema);
  doc.subset_id = set.subset_id;
  doc.top = netlist.top;
  doc.constraint_set_sha256 = constraint_sha;
  doc.logic_netlist_content_sha256 = netlist_sha;
  std::map<std::string_view, std::string_view> clock_targets;
  doc.clocks.reserve(set.clocks.size());
  for (std::size_t i = 0; i < set.clocks.size(); ++i) {
    doc.clocks.push_back({set.clocks[i].name, set.clocks[i].period_fs, *targets[i]});
    clock_targets.emplace(set.clocks[i].name, targets[i]->stable_id);
  }
  auto target_id = [&](const std::string& clock) -> SdcResult<std::string> {
    auto it = clock_targets.find(clock);
    if (it == clock_targets.end()) return std::unexpected(SdcSubsetError::named(K::UnknownClock, clock));
    return std::string(it->second);
  };
  for (const auto& u : set.clock_uncertainties) {
    auto id = target_id(u.clock);
    if (!id) return std::unexpected(std::move(id.error()));
    doc.clock_uncertainties.push_back({u.clock, std::move(*id), u.uncertainty_fs});
  }
  for (const auto& t : set.clock_transitions) {
    auto id = target_id(t.clock);
    if (!id) return std::unexpected(std::move(id.error()));
    doc.clock_transitions.push_back({t.clock, std::move(*id), t.transition_fs});
  }
  for (const auto& d : set.whole_interface_delays) {
    auto id = target_id(d.clock);
    if (!id) return std::unexpected(std::move(id.error()));
    doc.whole_interface_delays.push_back(
        {d.direction, d.clock, std::move(*id), d.delay_fs, d.direction == SdcIoDelayDirectionV1::Input ? inputs : outputs});
  }
  for (const auto& p : set.whole_interface_paths) doc.whole_interface_paths.push_back({p, inputs, outputs});
  return doc;
}

SdcResult<std::string> canonical_sdc_resolved_bindings_json_v1(const SdcResolvedBindingsV1& doc) {
  const ProjectedResolvedBindings view = project(doc);
  auto size = measure(view);
  if (!size) return std::unexpected(std::move(size.error()));
  quor_json::StringSink sink;
  try {
    sink.out.reserve(*size);
  } catch (const std::exception& e) {
    return std::unexpected(
        SdcSubsetError::named(K::SerializationFailed, std::string("cannot reserve canonical result bytes: ") + e.what()));
  }
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    write_projected(w, view);
    w.flush();
  }
  return std::move(sink.out);
}

}  // namespace qj_io::sdc
