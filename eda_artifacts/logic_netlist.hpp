#pragma once
// The gate-level logic netlist: one flat top design made of multi-bit ports,
// single-bit nets numbered densely from zero, and single-output cells of eight
// kinds. Synthesis writes it; mapping, simulation, timing, inspection and the
// physical flow read it, validate it, and name it by its content identity.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace quor_eda_artifacts {

using LogicNetId = std::uint32_t;
using LogicCellId = std::uint32_t;

// A bit is the constant 0, the constant 1, or the value of one net.
struct LogicZero {
  friend bool operator==(LogicZero, LogicZero) = default;
};
struct LogicOne {
  friend bool operator==(LogicOne, LogicOne) = default;
};
using LogicBit = std::variant<LogicZero, LogicOne, LogicNetId>;

inline constexpr LogicBit logic_zero() { return LogicBit{LogicZero{}}; }
inline constexpr LogicBit logic_one() { return LogicBit{LogicOne{}}; }
inline constexpr LogicBit logic_net(LogicNetId id) { return LogicBit{std::in_place_index<2>, id}; }
inline constexpr bool is_constant(const LogicBit& b) { return b.index() != 2; }
// The net a bit reads, or nothing for a constant.
inline constexpr std::optional<LogicNetId> net_of(const LogicBit& b) {
  if (const auto* n = std::get_if<LogicNetId>(&b)) return *n;
  return std::nullopt;
}
// "Zero", "One" or "Net(<id>)": the spelling of a bit inside messages.
std::string bit_display(const LogicBit& b);

enum class LogicPortDirection : std::uint8_t { Input, Output };
enum class AsyncResetPolarity : std::uint8_t { ActiveHigh, ActiveLow };

// The eight cell kinds; each holds the bits the cell reads.
namespace logic_cell {
struct Buf {
  LogicBit a;
  friend bool operator==(const Buf&, const Buf&) = default;
};
struct Not {
  LogicBit a;
  friend bool operator==(const Not&, const Not&) = default;
};
struct And {
  LogicBit a, b;
  friend bool operator==(const And&, const And&) = default;
};
struct Or {
  LogicBit a, b;
  friend bool operator==(const Or&, const Or&) = default;
};
struct Xor {
  LogicBit a, b;
  friend bool operator==(const Xor&, const Xor&) = default;
};
struct Mux {
  LogicBit select, when_false, when_true;
  friend bool operator==(const Mux&, const Mux&) = default;
};
struct DffPosedge {
  LogicBit clock, d;
  friend bool operator==(const DffPosedge&, const DffPosedge&) = default;
};
// While reset is at its active level the stored value is reset_value; the
// reset wins over a simultaneous clock edge.
struct DffPosedgeAsyncReset {
  LogicBit clock, d, reset;
  AsyncResetPolarity reset_polarity = AsyncResetPolarity::ActiveHigh;
  LogicBit reset_value;
  friend bool operator==(const DffPosedgeAsyncReset&, const DffPosedgeAsyncReset&) = default;
};
}  // namespace logic_cell

// Alternatives in their fixed order; the JSON tag is "op".
using LogicCellKind =
    std::variant<logic_cell::Buf, logic_cell::Not, logic_cell::And, logic_cell::Or, logic_cell::Xor,
                 logic_cell::Mux, logic_cell::DffPosedge, logic_cell::DffPosedgeAsyncReset>;

bool is_sequential(const LogicCellKind& kind);
// The bits a cell reads, from the first slot on; unused slots stay empty.
// A flip-flop's reset value and polarity are never among them.
std::array<std::optional<LogicBit>, 3> input_bits(const LogicCellKind& kind);

struct LogicPort {
  std::string name;
  LogicPortDirection direction = LogicPortDirection::Input;
  std::vector<LogicBit> bits_lsb0;  // element 0 is the least significant bit
  friend bool operator==(const LogicPort&, const LogicPort&) = default;
};

struct LogicNet {
  LogicNetId id = 0;
  std::optional<std::string> name;  // internal signals may be unnamed
  friend bool operator==(const LogicNet&, const LogicNet&) = default;
};

struct LogicCell {
  LogicCellId id = 0;
  std::string name;
  LogicNetId output = 0;
  LogicCellKind kind;
  friend bool operator==(const LogicCell&, const LogicCell&) = default;
};

inline constexpr std::string_view kLogicNetlistSchemaV0 = "logic-netlist-0";  // combinational only
inline constexpr std::string_view kLogicNetlistSchemaV1 = "logic-netlist-1";  // adds dff_posedge
inline constexpr std::string_view kLogicNetlistSchemaV2 = "logic-netlist-2";  // adds the async-reset DFF

enum class LogicNetlistErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidTop,
  InvalidInputSha256,
  NetIdNotDense,
  InvalidNetName,
  InvalidPortName,
  EmptyPort,
  ConstantInputBit,
  MissingOutputPort,
  CellIdNotDense,
  InvalidCellName,
  SequentialCellInV0,
  AsyncResetCellInV1,
  DffClockNotPrimaryInput,
  AsyncDffClockNotPrimaryInput,
  AsyncDffResetNotPrimaryInput,
  AsyncDffClockResetSameNet,
  AsyncDffResetValueNotConstant,
  MissingNet,
  UndrivenNet,
  MultipleDrivers,
  NonPriorNetReference,
};

// The first rule a netlist breaks. Which members are meaningful depends on
// the kind; message() renders the fixed text of the kind with them.
struct LogicNetlistError {
  LogicNetlistErrorKind kind = LogicNetlistErrorKind::UnsupportedSchema;
  std::string text;    // schema, name, or the first driver label
  std::string second;  // the second driver label
  std::uint32_t id = 0;   // net id or cell id
  std::uint32_t net = 0;  // the net of a cell's reference
  LogicBit bit;           // the offending clock, reset or reset-value bit

  std::string message() const;
  friend bool operator==(const LogicNetlistError&, const LogicNetlistError&) = default;
};

// Who drives a net while validating.
struct LogicNetDriver {
  enum class Kind : std::uint8_t { InputPort, Cell };
  Kind kind = Kind::InputPort;
  std::uint32_t index = 0;  // position of the input port in `ports`, or the cell id

  static LogicNetDriver input_port(std::uint32_t position) { return {Kind::InputPort, position}; }
  static LogicNetDriver cell(LogicCellId id) { return {Kind::Cell, id}; }
  friend bool operator==(const LogicNetDriver&, const LogicNetDriver&) = default;
};
using LogicDriverTable = std::vector<std::optional<LogicNetDriver>>;

// Non-empty, no Unicode White_Space at either end, no C0 or C1 control
// character anywhere. Text that is not UTF-8 is never canonical.
bool is_canonical_name(std::string_view text);

struct LogicNetlist {
  std::string schema;
  std::string top;
  std::string input_sha256;
  std::vector<LogicPort> ports;
  std::vector<LogicNet> nets;
  std::vector<LogicCell> cells;

  friend bool operator==(const LogicNetlist&, const LogicNetlist&) = default;

  // A deep copy; the netlist owns all its texts and lists.
  LogicNetlist clone() const { return *this; }

  // Reads one document. Shape only: a netlist that reads may still fail
  // validate(), and every user validates before relying on it.
  [[nodiscard]] static quor_json::Result<LogicNetlist> read_json(quor_base::ByteView bytes);
  // The compact form, without validating; nothing after the closing brace.
  std::string write_json() const;
  // SHA-256 of write_json()'s bytes, streamed through the hasher without
  // holding the text. It does not validate.
  std::string content_sha256() const;

  // The first broken rule, checked in a fixed order; the netlist is unchanged.
  [[nodiscard]] std::expected<void, LogicNetlistError> validate() const;

  // Records `driver` for `net` (which must exist), or reports both drivers.
  [[nodiscard]] std::expected<void, LogicNetlistError> insert_driver(LogicDriverTable& drivers, LogicNetId net,
                                                                     LogicNetDriver driver) const;
  // "input port <name>" or "cell <name>".
  std::string driver_label(const LogicNetDriver& driver) const;
  // A net bit driven by a one-bit input port whose only bit is that net.
  static bool is_scalar_primary_input(const std::vector<LogicPort>& ports, const LogicBit& bit,
                                      const LogicDriverTable& drivers);
};

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::LogicPortDirection> {
  static constexpr std::array<EnumRow, 2> rows{{{"input", ""}, {"output", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::AsyncResetPolarity> {
  static constexpr std::array<EnumRow, 2> rows{{{"active_high", ""}, {"active_low", ""}}};
};
// Messages are templates: {schema}, {name}, {first} and {second} stand for
// texts, {id} and {net} for decimal numbers, {bit} for a bit's display.
template <>
struct quor_base::EnumTable<quor_eda_artifacts::LogicNetlistErrorKind> {
  static constexpr std::array<EnumRow, 22> rows{{
      {"UnsupportedSchema", "unsupported logic netlist schema `{schema}`"},
      {"InvalidTop", "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"InvalidInputSha256", "input_sha256 must be 64 lowercase hex characters"},
      {"NetIdNotDense", "logic net id {id} is not dense and ordered"},
      {"InvalidNetName", "duplicate or non-canonical logic net name `{name}`"},
      {"InvalidPortName", "duplicate or non-canonical logic port name `{name}`"},
      {"EmptyPort", "logic port `{name}` has no bits"},
      {"ConstantInputBit", "input port `{name}` contains a constant bit"},
      {"MissingOutputPort", "logic netlist must contain an output port"},
      {"CellIdNotDense", "logic cell id {id} is not dense and ordered"},
      {"InvalidCellName", "duplicate or non-canonical logic cell name `{name}`"},
      {"SequentialCellInV0", "logic-netlist-0 cannot contain sequential cell {id}"},
      {"AsyncResetCellInV1", "logic-netlist-1 cannot contain async-reset DFF cell {id}"},
      {"DffClockNotPrimaryInput", "DFF cell {id} clock {bit} is not a scalar primary input"},
      {"AsyncDffClockNotPrimaryInput", "async-reset DFF cell {id} clock {bit} is not a scalar primary input"},
      {"AsyncDffResetNotPrimaryInput", "async-reset DFF cell {id} reset {bit} is not a scalar primary input"},
      {"AsyncDffClockResetSameNet", "async-reset DFF cell {id} clock and reset both reference net {net}"},
      {"AsyncDffResetValueNotConstant", "async-reset DFF cell {id} reset value {bit} is not zero or one"},
      {"MissingNet", "logic net {id} does not exist"},
      {"UndrivenNet", "logic net {id} has no driver"},
      {"MultipleDrivers", "logic net {id} has multiple drivers: {first} and {second}"},
      {"NonPriorNetReference", "logic cell {id} references non-prior net {net}"},
  }};
};

// JSON forms. Records are objects (or arrays of their values on input); a
// bit is "zero", "one" or {"net":id}; a kind carries its tag in "op".
template <>
struct quor_json::Describe<quor_eda_artifacts::LogicBit> {
  static constexpr auto json = external<quor_eda_artifacts::LogicBit>(
      "LogicBit", unit("zero"), unit("one"), newtype<quor_eda_artifacts::LogicNetId>("net"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::Buf> {
  using T = quor_eda_artifacts::logic_cell::Buf;
  static constexpr auto json = record<T>("Buf", field<&T::a>("a"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::Not> {
  using T = quor_eda_artifacts::logic_cell::Not;
  static constexpr auto json = record<T>("Not", field<&T::a>("a"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::And> {
  using T = quor_eda_artifacts::logic_cell::And;
  static constexpr auto json = record<T>("And", field<&T::a>("a"), field<&T::b>("b"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::Or> {
  using T = quor_eda_artifacts::logic_cell::Or;
  static constexpr auto json = record<T>("Or", field<&T::a>("a"), field<&T::b>("b"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::Xor> {
  using T = quor_eda_artifacts::logic_cell::Xor;
  static constexpr auto json = record<T>("Xor", field<&T::a>("a"), field<&T::b>("b"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::Mux> {
  using T = quor_eda_artifacts::logic_cell::Mux;
  static constexpr auto json = record<T>("Mux", field<&T::select>("select"), field<&T::when_false>("when_false"),
                                         field<&T::when_true>("when_true"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::DffPosedge> {
  using T = quor_eda_artifacts::logic_cell::DffPosedge;
  static constexpr auto json = record<T>("DffPosedge", field<&T::clock>("clock"), field<&T::d>("d"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::logic_cell::DffPosedgeAsyncReset> {
  using T = quor_eda_artifacts::logic_cell::DffPosedgeAsyncReset;
  static constexpr auto json =
      record<T>("DffPosedgeAsyncReset", field<&T::clock>("clock"), field<&T::d>("d"), field<&T::reset>("reset"),
                field<&T::reset_polarity>("reset_polarity"), field<&T::reset_value>("reset_value"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::LogicCellKind> {
  static constexpr auto json = internal<quor_eda_artifacts::LogicCellKind>(
      "LogicCellKind", "op", alt<quor_eda_artifacts::logic_cell::Buf>("buf", "Buf"),
      alt<quor_eda_artifacts::logic_cell::Not>("not", "Not"), alt<quor_eda_artifacts::logic_cell::And>("and", "And"),
      alt<quor_eda_artifacts::logic_cell::Or>("or", "Or"), alt<quor_eda_artifacts::logic_cell::Xor>("xor", "Xor"),
      alt<quor_eda_artifacts::logic_cell::Mux>("mux", "Mux"),
      alt<quor_eda_artifacts::logic_cell::DffPosedge>("dff_posedge", "DffPosedge"),
      alt<quor_eda_artifacts::logic_cell::DffPosedgeAsyncReset>("dff_posedge_async_reset", "DffPosedgeAsyncReset"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::LogicPort> {
  using T = quor_eda_artifacts::LogicPort;
  static constexpr auto json = record<T>("LogicPort", field<&T::name>("name"), field<&T::direction>("direction"),
                                         field<&T::bits_lsb0>("bits_lsb0"));
};
// [5] reads as an unnamed net: the name may be left off the array form.
template <>
struct quor_json::Describe<quor_eda_artifacts::LogicNet> {
  using T = quor_eda_artifacts::LogicNet;
  static constexpr auto json = record<T>("LogicNet", field<&T::id>("id"), field<&T::name>("name").defaulted());
};
template <>
struct quor_json::Describe<quor_eda_artifacts::LogicCell> {
  using T = quor_eda_artifacts::LogicCell;
  static constexpr auto json = record<T>("LogicCell", field<&T::id>("id"), field<&T::name>("name"),
                                         field<&T::output>("output"), field<&T::kind>("kind"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::LogicNetlist> {
  using T = quor_eda_artifacts::LogicNetlist;
  static constexpr auto json =
      record<T>("LogicNetlist", field<&T::schema>("schema"), field<&T::top>("top"),
                field<&T::input_sha256>("input_sha256"), field<&T::ports>("ports"), field<&T::nets>("nets"),
                field<&T::cells>("cells"));
};
