#include "eda_artifacts/logic_netlist.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_eda_artifacts {

namespace {

using Kind = LogicNetlistErrorKind;

LogicNetlistError error(Kind kind, std::uint32_t id = 0) {
  LogicNetlistError e;
  e.kind = kind;
  e.id = id;
  return e;
}
LogicNetlistError error_text(Kind kind, std::string_view text) {
  LogicNetlistError e = error(kind);
  e.text = text;
  return e;
}
LogicNetlistError error_bit(Kind kind, std::uint32_t id, const LogicBit& bit) {
  LogicNetlistError e = error(kind, id);
  e.bit = bit;
  return e;
}
LogicNetlistError error_net(Kind kind, std::uint32_t id, LogicNetId net) {
  LogicNetlistError e = error(kind, id);
  e.net = net;
  return e;
}

// Code point of the valid UTF-8 sequence starting at s[i].
char32_t decode_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  char32_t c = b(i);
  if (c < 0x80) return c;
  if (c < 0xE0) return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
  if (c < 0xF0) return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  return ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}

// Start of the last code point of non-empty valid UTF-8.
std::size_t last_start(std::string_view s) {
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// How far ahead the checks prefetch the hash slots and driver entries they
// are about to touch: the tables of a large netlist do not fit in cache, and
// their accesses are random.
constexpr std::size_t kLookahead = 16;

// The names of one list seen so far. Open addressing over one array sized
// once to the list, so a netlist of a million cells is checked without a
// node allocation per name. A slot is 8 bytes: a hash tag whose top bit marks
// the slot as used, and the position of the name in its list. A name's bytes
// are compared only when the tags agree. `name_at(k)` gives the name at position k, or null.
template <class NameAt>
class NameSet {
 public:
  NameSet(std::size_t count, NameAt name_at)
      : name_at_(name_at),
        hashes_(count),
        slots_(std::bit_ceil(std::max<std::size_t>(16, count + count / 2 + 1))),
        mask_(slots_.size() - 1) {
    for (std::size_t k = 0; k < count; ++k) {
      if (const std::string* name = name_at_(k)) hashes_[k] = std::hash<std::string_view>{}(*name);
    }
  }

  // Adds the name at `position`; false when an earlier position has it.
  bool insert(std::uint32_t position) {
    if (std::size_t ahead = std::size_t{position} + kLookahead; ahead < hashes_.size()) {
      __builtin_prefetch(&slots_[hashes_[ahead] & mask_]);
    }
    const std::string_view name = *name_at_(position);
    const std::size_t hash = hashes_[position];
    const auto tag = static_cast<std::uint32_t>(hash >> 32) | kUsed;
    std::size_t i = hash & mask_;
    while (slots_[i].tag != 0) {
      if (slots_[i].tag == tag && *name_at_(slots_[i].position) == name) return false;
      i = (i + 1) & mask_;
    }
    slots_[i] = {tag, position};
    return true;
  }

 private:
  static constexpr std::uint32_t kUsed = 0x80000000u;
  struct Slot {
    std::uint32_t tag = 0;  // 0: free
    std::uint32_t position = 0;
  };
  NameAt name_at_;
  std::vector<std::size_t> hashes_;
  std::vector<Slot> slots_;
  std::size_t mask_;
};

bool is_v0(std::string_view schema) { return schema == kLogicNetlistSchemaV0; }
bool is_v1(std::string_view schema) { return schema == kLogicNetlistSchemaV1; }

}  // namespace

std::string bit_display(const LogicBit& b) {
  switch (b.index()) {
    case 0: return "Zero";
    case 1: return "One";
    default: return "Net(" + std::to_string(std::get<LogicNetId>(b)) + ")";
  }
}

bool is_sequential(const LogicCellKind& kind) {
  return std::holds_alternative<logic_cell::DffPosedge>(kind) ||
         std::holds_alternative<logic_cell::DffPosedgeAsyncReset>(kind);
}

std::array<std::optional<LogicBit>, 3> input_bits(const LogicCellKind& kind) {
  struct Visit {
    using Slots = std::array<std::optional<LogicBit>, 3>;
    Slots operator()(const logic_cell::Buf& k) const { return {k.a, std::nullopt, std::nullopt}; }
    Slots operator()(const logic_cell::Not& k) const { return {k.a, std::nullopt, std::nullopt}; }
    Slots operator()(const logic_cell::And& k) const { return {k.a, k.b, std::nullopt}; }
    Slots operator()(const logic_cell::Or& k) const { return {k.a, k.b, std::nullopt}; }
    Slots operator()(const logic_cell::Xor& k) const { return {k.a, k.b, std::nullopt}; }
    Slots operator()(const logic_cell::Mux& k) const { return {k.select, k.when_false, k.when_true}; }
    Slots operator()(const logic_cell::DffPosedge& k) const { return {k.clock, k.d, std::nullopt}; }
    Slots operator()(const logic_cell::DffPosedgeAsyncReset& k) const { return {k.clock, k.d, k.reset}; }
  };
  return std::visit(Visit{}, kind);
}

std::string LogicNetlistError::message() const {
  // Walk the template once, so braces inside held names stay literal.
  std::string_view tpl = quor_base::enum_message(kind);
  std::string out;
  out.reserve(tpl.size() + text.size() + second.size() + 16);
  std::size_t i = 0;
  while (i < tpl.size()) {
    std::size_t open = tpl.find('{', i);
    if (open == std::string_view::npos) {
      out.append(tpl.substr(i));
      break;
    }
    out.append(tpl.substr(i, open - i));
    std::size_t close = tpl.find('}', open);
    std::string_view key = tpl.substr(open + 1, close - open - 1);
    if (key == "schema" || key == "name" || key == "first") out += text;
    else if (key == "second") out += second;
    else if (key == "id") out += std::to_string(id);
    else if (key == "net") out += std::to_string(net);
    else if (key == "bit") out += bit_display(bit);
    else quor_base::internal_fault("logic netlist message template names an unknown value");
    i = close + 1;
  }
  return out;
}

bool is_canonical_name(std::string_view text) {
  if (text.empty()) return false;
  bool ascii = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c >= 0x80) ascii = false;
    // U+0080..U+009F are C2 80..C2 9F; in valid UTF-8, C2 only ever leads.
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  // Among ASCII characters only the space is White_Space without being a control.
  if (ascii) return text.front() != ' ' && text.back() != ' ';
  if (!quor_base::text::valid_utf8(text)) return false;
  return !quor_base::unicode::is_white_space(decode_at(text, 0)) &&
         !quor_base::unicode::is_white_space(decode_at(text, last_start(text)));
}

quor_json::Result<LogicNetlist> LogicNetlist::read_json(quor_base::ByteView bytes) {
  return quor_json::read<LogicNetlist>(bytes);
}

std::string LogicNetlist::write_json() const { return quor_json::to_compact(*this); }

std::string LogicNetlist::content_sha256() const { return quor_json::content_sha256(*this); }

std::string LogicNetlist::driver_label(const LogicNetDriver& driver) const {
  switch (driver.kind) {
    case LogicNetDriver::Kind::InputPort:
      if (driver.index >= ports.size()) quor_base::internal_fault("logic net driver names a missing port");
      return "input port " + ports[driver.index].name;
    case LogicNetDriver::Kind::Cell:
      if (driver.index >= cells.size()) quor_base::internal_fault("logic net driver names a missing cell");
      return "cell " + cells[driver.index].name;
  }
  quor_base::internal_fault("logic net driver of unknown kind");
}

std::expected<void, LogicNetlistError> LogicNetlist::insert_driver(LogicDriverTable& drivers, LogicNetId net,
                                                                   LogicNetDriver driver) const {
  if (net >= drivers.size()) quor_base::internal_fault("logic net beyond the driver table");
  auto& slot = drivers[net];
  if (slot.has_value()) {
    LogicNetlistError e = error(Kind::MultipleDrivers, net);
    e.text = driver_label(*slot);
    e.second = driver_label(driver);
    return std::unexpected(std::move(e));
  }
  slot = driver;
  return {};
}

bool LogicNetlist::is_scalar_primary_input(const std::vector<LogicPort>& ports, const LogicBit& bit,
                                           const LogicDriverTable& drivers) {
  auto net = net_of(bit);
  if (!net || *net >= drivers.size()) return false;
  const auto& driver = drivers[*net];
  if (!driver || driver->kind != LogicNetDriver::Kind::InputPort) return false;
  if (driver->index >= ports.size()) return false;
  const auto& port = ports[driver->index];
  return port.bits_lsb0.size() == 1 && port.bits_lsb0[0] == bit;
}

std::expected<void, LogicNetlistError> LogicNetlist::validate() const {
  if (schema != kLogicNetlistSchemaV0 && schema != kLogicNetlistSchemaV1 && schema != kLogicNetlistSchemaV2) {
    return std::unexpected(error_text(Kind::UnsupportedSchema, schema));
  }
  if (!is_canonical_name(top)) return std::unexpected(error(Kind::InvalidTop));
  if (!quor_base::hash::is_lower_sha256_hex(input_sha256)) return std::unexpected(error(Kind::InvalidInputSha256));

  // Nets: ids equal positions, names canonical and unique among nets.
  {
    NameSet names(nets.size(), [&](std::size_t k) { return nets[k].name ? &*nets[k].name : nullptr; });
    for (std::size_t i = 0; i < nets.size(); ++i) {
      const LogicNet& net = nets[i];
      if (net.id != i) return std::unexpected(error(Kind::NetIdNotDense, net.id));
      if (net.name && (!is_canonical_name(*net.name) || !names.insert(net.id))) {
        return std::unexpected(error_text(Kind::InvalidNetName, *net.name));
      }
    }
  }
  // Every net id below is now an index of `nets`, and nets.size() <= 2^32.
  LogicDriverTable drivers(nets.size());
  auto exists = [&](LogicNetId id) { return id < nets.size(); };

  // Ports: input bits become drivers; output bits only need to exist.
  // Port positions are held in 32 bits, like net and cell ids. More ports
  // than that cannot be held in memory; refuse rather than wrap.
  if (ports.size() > std::numeric_limits<std::uint32_t>::max()) {
    quor_base::internal_fault("more logic ports than a driver can name");
  }
  bool has_output = false;
  {
    NameSet names(ports.size(), [&](std::size_t k) { return &ports[k].name; });
    for (std::size_t p = 0; p < ports.size(); ++p) {
      const LogicPort& port = ports[p];
      if (!is_canonical_name(port.name) || !names.insert(static_cast<std::uint32_t>(p))) {
        return std::unexpected(error_text(Kind::InvalidPortName, port.name));
      }
      if (port.bits_lsb0.empty()) return std::unexpected(error_text(Kind::EmptyPort, port.name));
      bool input = port.direction == LogicPortDirection::Input;
      for (const LogicBit& bit : port.bits_lsb0) {
        auto net = net_of(bit);
        if (!net) {
          if (input) return std::unexpected(error_text(Kind::ConstantInputBit, port.name));
          continue;
        }
        if (!exists(*net)) return std::unexpected(error(Kind::MissingNet, *net));
        if (input) {
          if (auto r = insert_driver(drivers, *net, LogicNetDriver::input_port(static_cast<std::uint32_t>(p))); !r) return r;
        }
      }
      if (!input) has_output = true;
    }
  }
  if (!has_output) return std::unexpected(error(Kind::MissingOutputPort));

  // Cells, first pass: ids, names, kinds the schema admits, and outputs.
  {
    NameSet names(cells.size(), [&](std::size_t k) { return &cells[k].name; });
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const LogicCell& cell = cells[c];
      if (cell.id != c) return std::unexpected(error(Kind::CellIdNotDense, cell.id));
      if (!is_canonical_name(cell.name) || !names.insert(cell.id)) {
        return std::unexpected(error_text(Kind::InvalidCellName, cell.name));
      }
      if (is_v0(schema) && is_sequential(cell.kind)) {
        return std::unexpected(error(Kind::SequentialCellInV0, cell.id));
      }
      if (is_v1(schema) && std::holds_alternative<logic_cell::DffPosedgeAsyncReset>(cell.kind)) {
        return std::unexpected(error(Kind::AsyncResetCellInV1, cell.id));
      }
      if (!exists(cell.output)) return std::unexpected(error(Kind::MissingNet, cell.output));
      if (auto r = insert_driver(drivers, cell.output, LogicNetDriver::cell(cell.id)); !r) return r;
    }
  }

  // Cells, second pass: every read net exists and is driven; combinational
  // cells read only what is driven before them; flip-flop clocks and resets
  // come straight from one-bit input ports.
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c + kLookahead < cells.size()) {
      for (const auto& slot : input_bits(cells[c + kLookahead].kind)) {
        if (auto net = slot ? net_of(*slot) : std::nullopt; net && exists(*net)) __builtin_prefetch(&drivers[*net]);
      }
    }
    const LogicCell& cell = cells[c];
    bool combinational = !is_sequential(cell.kind);
    for (const auto& slot : input_bits(cell.kind)) {
      if (!slot) continue;
      auto net = net_of(*slot);
      if (!net) continue;
      if (!exists(*net)) return std::unexpected(error(Kind::MissingNet, *net));
      const auto& driver = drivers[*net];
      if (!driver) return std::unexpected(error(Kind::UndrivenNet, *net));
      if (combinational && driver->kind == LogicNetDriver::Kind::Cell && driver->index >= cell.id) {
        return std::unexpected(error_net(Kind::NonPriorNetReference, cell.id, *net));
      }
    }
    if (const auto* dff = std::get_if<logic_cell::DffPosedge>(&cell.kind)) {
      if (!is_scalar_primary_input(ports, dff->clock, drivers)) {
        return std::unexpected(error_bit(Kind::DffClockNotPrimaryInput, cell.id, dff->clock));
      }
    } else if (const auto* adff = std::get_if<logic_cell::DffPosedgeAsyncReset>(&cell.kind)) {
      if (!is_scalar_primary_input(ports, adff->clock, drivers)) {
        return std::unexpected(error_bit(Kind::AsyncDffClockNotPrimaryInput, cell.id, adff->clock));
      }
      if (!is_scalar_primary_input(ports, adff->reset, drivers)) {
        return std::unexpected(error_bit(Kind::AsyncDffResetNotPrimaryInput, cell.id, adff->reset));
      }
      auto clock_net = net_of(adff->clock);
      auto reset_net = net_of(adff->reset);
      if (!clock_net || !reset_net) quor_base::internal_fault("scalar primary input without a net");
      if (*clock_net == *reset_net) {
        return std::unexpected(error_net(Kind::AsyncDffClockResetSameNet, cell.id, *clock_net));
      }
      if (!is_constant(adff->reset_value)) {
        return std::unexpected(error_bit(Kind::AsyncDffResetValueNotConstant, cell.id, adff->reset_value));
      }
    }
  }

  for (std::size_t i = 0; i < nets.size(); ++i) {
    if (!drivers[i]) return std::unexpected(error(Kind::UndrivenNet, nets[i].id));
  }
  return {};
}

}  // namespace quor_eda_artifacts
