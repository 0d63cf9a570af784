#pragma once
// The symbols document ("sv-symbols.v2") as the engine writes and reads it:
// the payload of the analysis result. The compact writer's bytes are the
// canonical form that the result's content digest covers. Unlike the
// schematic records, these readers drop keys they do not declare.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"

namespace quor_rtl_engine::artifact_store {

struct SvLoc {
  std::string path;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

struct SvConstEval {
  std::string status;
  std::optional<__int128> value;
  std::string expr;
};

struct SvWidthEval {
  std::string status;
  std::optional<__int128> bits;
  std::string source;
};

struct SvSymbolV2 {
  std::string name;
  std::string kind;
  SvLoc loc;
  std::optional<SvConstEval> const_value;
  std::optional<SvWidthEval> width;
};

struct SvResolvedRef {
  std::string module;
  std::string name;
  std::string kind;
  SvLoc loc;
};

struct SvReference {
  std::string name;
  std::string kind;
  SvLoc loc;
  std::optional<SvResolvedRef> resolved;
};

struct SvSyntaxNode {
  std::string kind;
  SvLoc loc;
  std::string summary;
};

struct SvDiagnosticV2 {
  std::string severity;
  std::string path;
  std::string message;
  std::optional<SvLoc> loc;
  std::optional<std::string> confidence;
};

struct SvConstValue {
  std::string name;
  SvConstEval value;
  SvLoc loc;
};

struct SvWidthInfo {
  std::string name;
  SvWidthEval width;
  SvLoc loc;
};

struct SvGenerateExpansion {
  std::string kind;
  std::string status;
  SvLoc loc;
  std::uint64_t iterations = 0;
  std::vector<std::string> instances;
  std::vector<std::string> notes;
};

struct SvSymbolModuleV2 {
  std::string name;
  std::vector<SvSymbolV2> symbols;
  std::vector<SvReference> references;
  std::vector<SvSyntaxNode> syntax;
  std::vector<SvDiagnosticV2> diagnostics;
  std::vector<SvConstValue> const_values;
  std::vector<SvWidthInfo> widths;
  std::vector<SvGenerateExpansion> generate_expansion;
};

struct SvResolveStats {
  std::uint64_t resolved = 0;
  std::uint64_t unresolved = 0;
  std::uint64_t skipped_constructs = 0;
};

struct SvSymbolsV2 {
  std::string schema_version;
  std::vector<SvSymbolModuleV2> modules;
  SvResolveStats resolve_stats;

  static quor_json::Result<SvSymbolsV2> read_json(quor_base::ByteView bytes);
  std::string to_compact_json() const;
};

}  // namespace quor_rtl_engine::artifact_store

#define QUOR_SYMBOLS_RECORD(Type, ...)                                       \
  template <>                                                                \
  struct quor_json::Describe<quor_rtl_engine::artifact_store::Type> {        \
    using T = quor_rtl_engine::artifact_store::Type;                         \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__).skip_unknown(); \
  };

QUOR_SYMBOLS_RECORD(SvLoc, field<&T::path>("path"), field<&T::line>("line"), field<&T::column>("column"))
QUOR_SYMBOLS_RECORD(SvConstEval, field<&T::status>("status"), field<&T::value>("value"), field<&T::expr>("expr"))
QUOR_SYMBOLS_RECORD(SvWidthEval, field<&T::status>("status"), field<&T::bits>("bits"), field<&T::source>("source"))
QUOR_SYMBOLS_RECORD(SvSymbolV2, field<&T::name>("name"), field<&T::kind>("kind"), field<&T::loc>("loc"),
                    field<&T::const_value>("constValue"), field<&T::width>("width"))
QUOR_SYMBOLS_RECORD(SvResolvedRef, field<&T::module>("module"), field<&T::name>("name"), field<&T::kind>("kind"),
                    field<&T::loc>("loc"))
QUOR_SYMBOLS_RECORD(SvReference, field<&T::name>("name"), field<&T::kind>("kind"), field<&T::loc>("loc"),
                    field<&T::resolved>("resolved"))
QUOR_SYMBOLS_RECORD(SvSyntaxNode, field<&T::kind>("kind"), field<&T::loc>("loc"), field<&T::summary>("summary"))
QUOR_SYMBOLS_RECORD(SvDiagnosticV2, field<&T::severity>("severity"), field<&T::path>("path"),
                    field<&T::message>("message"), field<&T::loc>("loc"), field<&T::confidence>("confidence"))
QUOR_SYMBOLS_RECORD(SvConstValue, field<&T::name>("name"), field<&T::value>("value"), field<&T::loc>("loc"))
QUOR_SYMBOLS_RECORD(SvWidthInfo, field<&T::name>("name"), field<&T::width>("width"), field<&T::loc>("loc"))
QUOR_SYMBOLS_RECORD(SvGenerateExpansion, field<&T::kind>("kind"), field<&T::status>("status"),
                    field<&T::loc>("loc"), field<&T::iterations>("iterations"),
                    field<&T::instances>("instances"), field<&T::notes>("notes"))
QUOR_SYMBOLS_RECORD(SvSymbolModuleV2, field<&T::name>("name"), field<&T::symbols>("symbols"),
                    field<&T::references>("references"), field<&T::syntax>("syntax"),
                    field<&T::diagnostics>("diagnostics"), field<&T::const_values>("constValues"),
                    field<&T::widths>("widths"), field<&T::generate_expansion>("generateExpansion"))
QUOR_SYMBOLS_RECORD(SvResolveStats, field<&T::resolved>("resolved"), field<&T::unresolved>("unresolved"),
                    field<&T::skipped_constructs>("skippedConstructs"))
QUOR_SYMBOLS_RECORD(SvSymbolsV2, field<&T::schema_version>("schemaVersion"), field<&T::modules>("modules"),
                    field<&T::resolve_stats>("resolveStats"))

#undef QUOR_SYMBOLS_RECORD
