#pragma once
// The closed word lists that options of quor accept. Declared order is the
// order of help, of errors, of matching, and the member index.
#include <array>
#include <cstdint>
#include <string_view>

#include "cli/command_tree/value.hpp"

namespace quor_cli {

enum class JsonTextFormat : std::uint8_t { Json, Text };
enum class ReferenceDocumentFormat : std::uint8_t { Html, Md };
enum class DecoderLanguage : std::uint8_t { C, Rust, Chisel, Sv };
enum class GoldenDiffReportFormat : std::uint8_t { Text, Json, JsonV1 };
enum class TargetProfileChoice : std::uint8_t { GenericAsic, Sky130Asic, Xc7Fpga };
enum class ToolReportFormat : std::uint8_t { OpenstaTiming, YosysArea, Power, OpenroadCongestion, SimResult };
enum class IsaVerifyCheck : std::uint8_t { Elaboration, StaticSemantics, EncodingUniqueness, DecodeDeterminism };
enum class ExecutionPlacement : std::uint8_t { Local, Cloud, Private };
enum class TraceExportFormat : std::uint8_t { Vcd, Chrome };
enum class ReportDetailLevel : std::uint8_t { Brief, Standard, Detailed };
enum class NumericalBackend : std::uint8_t { Cpu, Cuda, Auto };
enum class SvLibraryCategory : std::uint8_t { Item, Control, Checker };
enum class EdaInspectFormat : std::uint8_t { SdcArtifact, Sdc, SdcLegacy, Liberty, Spef, Gds, Oasis, Lef, Def, DefArtifact };

// The member whose word equals the text exactly, or nothing.
template <class E>
std::optional<E> from_word(std::string_view text) {
  const auto& w = command_tree::WordSet<E>::words;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (w[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace quor_cli

namespace quor_cli::command_tree {

#define QUOR_WORD_SET(E, ...)                                                          \
  template <>                                                                          \
  struct WordSet<quor_cli::E> {                                                        \
    static constexpr std::array words = std::to_array<std::string_view>({__VA_ARGS__}); \
    static constexpr TypeTag tag{#E};                                                  \
  };

QUOR_WORD_SET(JsonTextFormat, "json", "text")
QUOR_WORD_SET(ReferenceDocumentFormat, "html", "md")
QUOR_WORD_SET(DecoderLanguage, "c", "rust", "chisel", "sv")
QUOR_WORD_SET(GoldenDiffReportFormat, "text", "json", "json-v1")
QUOR_WORD_SET(TargetProfileChoice, "generic-asic", "sky130-asic", "xc7-fpga")
QUOR_WORD_SET(ToolReportFormat, "opensta-timing", "yosys-area", "power", "openroad-congestion", "sim-result")
QUOR_WORD_SET(IsaVerifyCheck, "elaboration", "static-semantics", "encoding-uniqueness", "decode-determinism")
QUOR_WORD_SET(ExecutionPlacement, "local", "cloud", "private")
QUOR_WORD_SET(TraceExportFormat, "vcd", "chrome")
QUOR_WORD_SET(ReportDetailLevel, "brief", "standard", "detailed")
QUOR_WORD_SET(NumericalBackend, "cpu", "cuda", "auto")
QUOR_WORD_SET(SvLibraryCategory, "item", "control", "checker")
QUOR_WORD_SET(EdaInspectFormat, "sdc-artifact", "sdc", "sdc-legacy", "liberty", "spef", "gds", "oasis", "lef", "def",
              "def-artifact")

#undef QUOR_WORD_SET

}  // namespace quor_cli::command_tree
