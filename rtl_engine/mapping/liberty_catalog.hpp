#pragma once
// The Liberty cell catalogue: for every library cell that implements one of
// the generic functions direct mapping knows, one candidate with its area,
// output pin and the binding of the generic roles to its pins.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "rtl_engine/mapping/direct_cell_map_error.hpp"
#include "rtl_engine/mapping/liberty_area.hpp"

namespace quor_rtl_engine::mapping {

inline constexpr std::size_t kMaxLibertyCells = 100'000;
inline constexpr std::size_t kMaxPinsPerLibertyCell = 4'096;

// The first seven codes equal DirectCellKind's; the last three are
// recognised and catalogued but never chosen by direct mapping.
enum class LibertyPrimitiveKind : std::uint8_t { Buf, Not, And, Or, Xor, Mux, DffPosedge, Nand, Nor, Xnor };

enum class AsyncResetCellKind : std::uint8_t {
  DffPosedgeAsyncClearActiveHigh,
  DffPosedgeAsyncClearActiveLow,
  DffPosedgeAsyncPresetActiveHigh,
  DffPosedgeAsyncPresetActiveLow,
};

// The role of the asynchronous pin of each asynchronous-reset kind.
std::string_view async_role(AsyncResetCellKind kind);

struct PinBinding {
  std::string role;
  std::string pin;
  friend bool operator==(const PinBinding&, const PinBinding&) = default;
};

template <class KindT>
struct BasicLibertyCellCandidate {
  LibertyArea area;
  std::string library_cell;
  std::string output_pin;
  std::vector<PinBinding> pin_bindings;  // in the role order of the kind
  KindT kind{};
  friend bool operator==(const BasicLibertyCellCandidate&, const BasicLibertyCellCandidate&) = default;
};
using LibertyCellCandidate = BasicLibertyCellCandidate<LibertyPrimitiveKind>;
using AsyncResetLibertyCellCandidate = BasicLibertyCellCandidate<AsyncResetCellKind>;

struct LibertyCatalog {
  std::string library_name;
  std::string liberty_sha256;  // of the raw Liberty bytes
  std::vector<LibertyCellCandidate> candidates;                     // sorted by compare_candidates
  std::vector<AsyncResetLibertyCellCandidate> async_reset_candidates;  // sorted likewise
  friend bool operator==(const LibertyCatalog&, const LibertyCatalog&) = default;
};

// Kind code, then exact area, then cell name, output pin and bindings by bytes.
std::strong_ordering compare_candidates(const LibertyCellCandidate& a, const LibertyCellCandidate& b);
std::strong_ordering compare_async_reset_candidates(const AsyncResetLibertyCellCandidate& a,
                                                    const AsyncResetLibertyCellCandidate& b);

// Reads one Liberty library into its catalogue; a pure function of the bytes.
[[nodiscard]] std::expected<LibertyCatalog, DirectCellMapError> parse_liberty_catalog(quor_base::ByteView liberty);

}  // namespace quor_rtl_engine::mapping

template <>
struct quor_base::EnumTable<quor_rtl_engine::mapping::LibertyPrimitiveKind> {
  static constexpr std::array<EnumRow, 10> rows{{
      {"buf", ""}, {"not", ""}, {"and", ""}, {"or", ""}, {"xor", ""},
      {"mux", ""}, {"dff_posedge", ""}, {"nand", ""}, {"nor", ""}, {"xnor", ""},
  }};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::mapping::AsyncResetCellKind> {
  static constexpr std::array<EnumRow, 4> rows{{
      {"dff_posedge_async_clear_active_high", ""},
      {"dff_posedge_async_clear_active_low", ""},
      {"dff_posedge_async_preset_active_high", ""},
      {"dff_posedge_async_preset_active_low", ""},
  }};
};
