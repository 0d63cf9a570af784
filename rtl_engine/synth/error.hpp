#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace quor_rtl_engine::synth {

// Where a record begins in the source bundle (1-based line, byte column).
struct SourceLocation {
  std::string path;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

// The kinds a resource-limit error names; positions are observable.
enum class SynthResourceKind : std::uint8_t {
  SourceCount,
  SourceByteCount,
  SourceBundleByteCount,
  SourceTokenCount,
  SourceBundleTokenCount,
  IncludeOccurrenceCount,
  ExpandedIncludeTokenCount,
  IdentifierByteCount,
  ConstantWidth,
  FlattenedConstantBitCount,
  HierarchyDepth,
  FlattenedInstanceCount,
  GenerateDepth,
  GenerateIterationCount,
  SelectedGenerateTokenWork,
  GenerateBindingCopyWork,
  OccurrenceSpecializationTokenWork,
  SourceBundleModuleCount,
  FlattenedSignalBitCount,
  DynamicArithmeticWidth,
  DynamicArithmeticGateWork,
};

std::string_view resource_kind_text(SynthResourceKind kind);

// Every failure of synthesis. The variant order is observable.
struct SynthError {
  enum class Kind : std::uint8_t {
    NoSources,
    InvalidTop,
    DuplicateSourcePath,
    ResourceLimit,
    TopNotFound,
    TopDefinedTwice,
    Parse,
    Unsupported,
    Elaboration,
    Semantic,
    NetlistValidation,
  };
  Kind kind = Kind::NoSources;
  // Path of a duplicate source, the path of a located error.
  std::string path;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  // The message of located, semantic and validation errors; the name of
  // TopNotFound/TopDefinedTwice/Semantic lives in `name`.
  std::string message;
  std::string name;
  SynthResourceKind resource = SynthResourceKind::SourceCount;
  std::uint64_t observed = 0;
  std::uint64_t maximum = 0;
  std::string scope;

  static SynthError no_sources() { return {}; }
  static SynthError invalid_top();
  static SynthError duplicate_source_path(std::string path);
  static SynthError resource_limit(SynthResourceKind kind, std::string scope, std::uint64_t observed,
                                   std::uint64_t maximum);
  static SynthError top_not_found(std::string name);
  static SynthError top_defined_twice(std::string name);
  static SynthError parse(const SourceLocation& at, std::string message);
  static SynthError unsupported(const SourceLocation& at, std::string message);
  static SynthError elaboration(const SourceLocation& at, std::string message);
  static SynthError semantic(std::string name, std::string message);
  static SynthError netlist_validation(std::string message);

  // The whole display text, no prefix, no trailing period.
  std::string text() const;
  bool operator==(const SynthError&) const = default;
};

template <class T>
using SynthResult = std::expected<T, SynthError>;
using SynthStatus = std::expected<void, SynthError>;

// "<path>:<line>:<column>" as scope texts and messages quote it.
std::string location_text(const SourceLocation& at);

}  // namespace quor_rtl_engine::synth
