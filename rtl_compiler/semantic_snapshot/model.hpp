#pragma once
// The semantic snapshot: what one check run knows, and what it does not know,
// about the declarations and name uses of a design. Every fact carries its own
// certainty (known, unknown with the gaps that say why, or not applicable with
// a reason), and every region the analysis could not look into is recorded.
// Records own all their data, so a snapshot outlives the trees it came from.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/num/checked.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using i128 = quor_base::num::i128;

inline constexpr std::string_view kSchema = "quor-sv-semantic-snapshot.v2";
inline constexpr std::string_view kProducer = "quor-rtlc";
inline constexpr std::string_view kProducerVersion = "0.1.0";

// Every gap code the snapshot emits itself. Gaps copied from the generate
// elaboration keep the elaboration's own codes and details.
namespace gap {
inline constexpr std::string_view kSourceInvalid = "semantic-source-invalid";
inline constexpr std::string_view kContainerNameUnavailable = "container-name-unavailable";
inline constexpr std::string_view kPreprocUnresolved = "preproc-unresolved";
inline constexpr std::string_view kClassSemantics = "class-semantics-not-in-snapshot";
inline constexpr std::string_view kParseError = "parse-error";
inline constexpr std::string_view kUnsupportedConstruct = "unsupported-construct";
inline constexpr std::string_view kGenerateNotUnrolled = "generate-not-unrolled";
inline constexpr std::string_view kGenerateRegionNotInDesign = "generate-region-not-in-design";
inline constexpr std::string_view kTripCountUnavailable = "generate-trip-count-unavailable";
inline constexpr std::string_view kSiteHasNoTripCount = "generate-site-has-no-trip-count";
inline constexpr std::string_view kTypeClassUnknown = "type-class-unknown";
inline constexpr std::string_view kNonIntegralType = "non-integral-type";
inline constexpr std::string_view kSignednessUnknown = "signedness-unknown";
inline constexpr std::string_view kBaseWidthUnknown = "base-width-unknown";
inline constexpr std::string_view kWidthUnknown = "width-unknown";
inline constexpr std::string_view kUnpackedAggregate = "unpacked-aggregate";
inline constexpr std::string_view kRangeUnavailable = "range-unavailable";
inline constexpr std::string_view kPackedWidthUnknown = "packed-width-unknown";
inline constexpr std::string_view kNotAPackedStruct = "not-a-packed-struct";
inline constexpr std::string_view kRecursiveStructLayout = "recursive-struct-layout";
inline constexpr std::string_view kStructLayoutUnavailable = "struct-layout-unavailable";
inline constexpr std::string_view kConstantWidthUnknown = "constant-width-unknown";
inline constexpr std::string_view kConstantNotProven = "constant-not-proven";
inline constexpr std::string_view kNoConstantValue = "symbol-has-no-constant-value";
inline constexpr std::string_view kNameNotResolved = "name-not-resolved";
inline constexpr std::string_view kModuleNotGiven = "instantiated-module-not-given";
inline constexpr std::string_view kModuleDeclaredTwice = "instantiated-module-declared-twice";
inline constexpr std::string_view kNamedPortInstanceUnavailable = "named-port-instance-target-unavailable";
inline constexpr std::string_view kNamedPortNameUnavailable = "named-port-name-unavailable";
inline constexpr std::string_view kNamedPortNotDeclared = "named-port-not-declared";
inline constexpr std::string_view kNamedPortAmbiguous = "named-port-declaration-ambiguous";
inline constexpr std::string_view kPortLocationUnavailable = "port-declaration-location-unavailable";
inline constexpr std::string_view kMemberLocationUnavailable = "member-declaration-location-unavailable";
}  // namespace gap

struct SemanticGap {
  std::string code;
  std::optional<std::string> detail;

  // A gap with that code and no detail.
  static SemanticGap plain(std::string_view code) { return SemanticGap{std::string(code), std::nullopt}; }

  friend bool operator==(const SemanticGap&, const SemanticGap&) = default;
  // By code, then an absent detail before any present one, then detail bytes.
  friend std::strong_ordering operator<=>(const SemanticGap& a, const SemanticGap& b);
};

// A value that is established, or unknown with the gaps that say why, or a
// question that does not apply (with a gap code as the reason).
template <class T>
struct SemanticFact {
  struct Known {
    T value;
    friend bool operator==(const Known&, const Known&) = default;
  };
  struct Unknown {
    std::vector<SemanticGap> gaps;   // never empty
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };
  struct NotApplicable {
    std::string reason;
    friend bool operator==(const NotApplicable&, const NotApplicable&) = default;
  };
  std::variant<Known, Unknown, NotApplicable> value;

  static SemanticFact known(T v) { return {Known{std::move(v)}}; }
  static SemanticFact unknown(std::vector<SemanticGap> gaps) { return {Unknown{std::move(gaps)}}; }
  static SemanticFact unknown(std::string_view code) { return {Unknown{{SemanticGap::plain(code)}}}; }
  static SemanticFact not_applicable(std::string_view reason) { return {NotApplicable{std::string(reason)}}; }

  bool is_known() const { return value.index() == 0; }
  const T* known_value() const {
    const Known* k = std::get_if<Known>(&value);
    return k ? &k->value : nullptr;
  }
  const std::vector<SemanticGap>* unknown_gaps() const {
    const Unknown* u = std::get_if<Unknown>(&value);
    return u ? &u->gaps : nullptr;
  }
  const std::string* not_applicable_reason() const {
    const NotApplicable* n = std::get_if<NotApplicable>(&value);
    return n ? &n->reason : nullptr;
  }
  // Same variant and equal contents; gap lists compare position by position.
  friend bool operator==(const SemanticFact&, const SemanticFact&) = default;
};

struct SemanticExpansionFrame {
  std::string macro_name;
  std::string call_file;
  std::uint32_t call_start = 0, call_end = 0;
  std::uint32_t call_start_line = 0, call_start_column = 0, call_end_line = 0, call_end_column = 0;
  // Absent when the trace has no definition site; the numbers then mean nothing.
  std::optional<std::string> definition_file;
  std::uint32_t definition_start = 0, definition_end = 0;
  std::uint32_t definition_start_line = 0, definition_start_column = 0, definition_end_line = 0,
                definition_end_column = 0;
  friend bool operator==(const SemanticExpansionFrame&, const SemanticExpansionFrame&) = default;
};

// A file span with positions: columns count characters, lines and columns
// are 1-based.
struct SemanticSpan {
  std::string file;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t start_line = 0, start_column = 0;
  std::uint32_t end_line = 0, end_column = 0;
  std::vector<SemanticExpansionFrame> expansion;
  friend bool operator==(const SemanticSpan&, const SemanticSpan&) = default;
};

struct SemanticFile {
  std::string path;
  std::uint32_t byte_length = 0;
  std::uint32_t line_count = 0;
  bool is_unit_root = false;
  friend bool operator==(const SemanticFile&, const SemanticFile&) = default;
};

enum class SemanticContainerKind : std::uint8_t { Module = 0, Interface = 1, Package = 2 };

struct SemanticContainer {
  std::string unit;
  std::string name;
  SemanticSpan span;   // the name's identifier token
  SemanticContainerKind kind = SemanticContainerKind::Module;
  friend bool operator==(const SemanticContainer&, const SemanticContainer&) = default;
};

struct SemanticOwner {
  std::string name;
  SemanticSpan span;
  SemanticContainerKind kind = SemanticContainerKind::Module;
  friend bool operator==(const SemanticOwner&, const SemanticOwner&) = default;
};

struct SemanticLocatedGap {
  SemanticGap gap;
  std::optional<std::string> unit;   // absent only for the run-level gap
  std::optional<SemanticSpan> span;
  friend bool operator==(const SemanticLocatedGap&, const SemanticLocatedGap&) = default;
};

enum class SemanticSign : std::uint8_t { Signed = 0, Unsigned = 1 };
enum class SemanticTypeClass : std::uint8_t { Integral = 0, NonIntegral = 1 };

struct SemanticRange {
  i128 left = 0;
  i128 right = 0;
  friend bool operator==(const SemanticRange&, const SemanticRange&) = default;
};

struct SemanticPackedDimension {
  SemanticFact<SemanticRange> range;
  SemanticFact<std::uint32_t> width;
  friend bool operator==(const SemanticPackedDimension&, const SemanticPackedDimension&) = default;
};

struct SemanticStructMember;

struct SemanticType {
  SemanticFact<SemanticTypeClass> type_class;
  SemanticFact<SemanticSign> sign;
  SemanticFact<std::uint32_t> base_width;
  SemanticFact<std::uint32_t> width;
  std::vector<SemanticPackedDimension> packed_dimensions;     // outermost first
  std::vector<SemanticFact<SemanticRange>> unpacked_dimensions;   // outermost first
  SemanticFact<std::vector<SemanticStructMember>> members;
  std::uint8_t type_marker = 0;
  friend bool operator==(const SemanticType&, const SemanticType&);
};

struct SemanticStructMember {
  SemanticType type;
  std::string name;
  friend bool operator==(const SemanticStructMember&, const SemanticStructMember&) = default;
};

struct SemanticConstantMember {
  std::string name;
  i128 value = 0;
  friend bool operator==(const SemanticConstantMember&, const SemanticConstantMember&) = default;
};

// An integral constant.
struct SemanticIntegerValue {
  SemanticFact<std::uint32_t> width;
  SemanticFact<SemanticSign> sign;
  i128 value = 0;
  friend bool operator==(const SemanticIntegerValue&, const SemanticIntegerValue&) = default;
};

// An aggregate constant, one entry per member.
struct SemanticMemberValues {
  std::vector<SemanticConstantMember> members;
  friend bool operator==(const SemanticMemberValues&, const SemanticMemberValues&) = default;
};

struct SemanticConstant {
  std::variant<SemanticIntegerValue, SemanticMemberValues> value;
  friend bool operator==(const SemanticConstant&, const SemanticConstant&) = default;
};

// The kind of a declaration or target: a scope-tree symbol of kind k is
// k + 4; the small codes are targets that are not scope-tree symbols.
using SemanticSymbolKind = std::uint8_t;
namespace symbol_kind {
inline constexpr SemanticSymbolKind kModule = 0;
inline constexpr SemanticSymbolKind kInterface = 1;
inline constexpr SemanticSymbolKind kClass = 3;
// Members reached through a select: nets and variables alike, and ports.
inline constexpr SemanticSymbolKind kMember = 5;
inline constexpr SemanticSymbolKind kPortMember = 6;
inline constexpr SemanticSymbolKind kScopeTreeOffset = 4;
}  // namespace symbol_kind

struct SemanticSymbol {
  std::string unit;
  std::string name;
  SemanticSymbolKind kind = 0;
  SemanticSpan span;
  std::optional<SemanticOwner> owner;
  std::vector<std::uint8_t> scope_path;   // outermost first
  SemanticType type;
  SemanticFact<std::uint32_t> width;
  SemanticFact<SemanticConstant> constant;
  std::vector<SemanticGap> gaps;   // sorted, without duplicates
  friend bool operator==(const SemanticSymbol&, const SemanticSymbol&) = default;
};

struct SemanticTarget {
  std::string unit;
  std::string name;
  SemanticSpan span;
  SemanticSymbolKind kind = 0;
  friend bool operator==(const SemanticTarget&, const SemanticTarget&) = default;
};

enum class SemanticReferenceKind : std::uint8_t {
  Name = 0,
  PackageScopedName = 1,
  InstantiatedModule = 2,
  MemberSelect = 3,
  PortConnection = 4,
  ClassTypeName = 5,
};

struct SemanticReferenceResolution {
  struct Resolved {
    SemanticTarget target;
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  struct Unresolved {
    std::vector<SemanticGap> gaps;
    friend bool operator==(const Unresolved&, const Unresolved&) = default;
  };
  struct Skipped {
    std::vector<SemanticGap> gaps;
    friend bool operator==(const Skipped&, const Skipped&) = default;
  };
  std::variant<Resolved, Unresolved, Skipped> value;

  static SemanticReferenceResolution resolved(SemanticTarget t) { return {Resolved{std::move(t)}}; }
  static SemanticReferenceResolution unresolved(SemanticGap g) { return {Unresolved{{std::move(g)}}}; }
  static SemanticReferenceResolution skipped(SemanticGap g) { return {Skipped{{std::move(g)}}}; }
  friend bool operator==(const SemanticReferenceResolution&, const SemanticReferenceResolution&) = default;
};

struct SemanticReference {
  std::string unit;
  std::string text;
  SemanticSpan span;
  std::optional<SemanticOwner> owner;
  SemanticReferenceKind kind = SemanticReferenceKind::Name;
  SemanticReferenceResolution resolution;
  friend bool operator==(const SemanticReference&, const SemanticReference&) = default;
};

enum class SemanticGenerateSiteKind : std::uint8_t { For = 0, If = 1, Case = 2 };

struct SemanticGenerateSite {
  SemanticFact<std::uint64_t> trip_count;
  SemanticSpan span;
  SemanticGenerateSiteKind kind = SemanticGenerateSiteKind::For;
  friend bool operator==(const SemanticGenerateSite&, const SemanticGenerateSite&) = default;
};

struct SemanticGenvar {
  std::string name;
  i128 value = 0;
  friend bool operator==(const SemanticGenvar&, const SemanticGenvar&) = default;
};

struct SemanticGenerateSelection {
  SemanticSpan span;
  std::vector<SemanticGenvar> genvars;
  std::optional<SemanticSpan> chosen;
  SemanticFact<std::uint32_t> outcome;
  friend bool operator==(const SemanticGenerateSelection&, const SemanticGenerateSelection&) = default;
};

struct SemanticGenerateInstance {
  std::string name;
  SemanticSpan span;
  std::vector<SemanticGenvar> genvars;
  friend bool operator==(const SemanticGenerateInstance&, const SemanticGenerateInstance&) = default;
};

// Absent when the container's generate elaboration was complete.
using SemanticGenerateState = std::optional<std::vector<SemanticGap>>;

struct SemanticGenerate {
  std::string unit;
  SemanticOwner container;
  std::vector<SemanticGenerateSite> sites;
  std::vector<SemanticGenerateSelection> selections;
  std::vector<SemanticGenerateInstance> instances;
  std::vector<SemanticSpan> excluded;
  std::vector<std::string> declared_names;   // ascending, no duplicates
  SemanticGenerateState state;
  friend bool operator==(const SemanticGenerate&, const SemanticGenerate&) = default;
};

struct SemanticSnapshot {
  std::string schema{kSchema};
  std::string producer{kProducer};
  std::string producer_version{kProducerVersion};
  std::vector<SemanticFile> files;
  std::vector<SemanticContainer> containers;
  std::vector<SemanticSymbol> symbols;
  std::vector<SemanticReference> references;
  std::vector<SemanticGenerate> generates;
  std::vector<SemanticLocatedGap> gaps;
  std::uint32_t file_count = 0;
  std::uint32_t unit_root_count = 0;
  std::uint32_t container_count = 0;
  std::uint32_t symbol_count = 0;
  std::uint32_t reference_count = 0;
  std::uint32_t resolved_reference_count = 0;
  std::uint32_t unresolved_reference_count = 0;
  std::uint32_t skipped_reference_count = 0;
  std::uint32_t generate_count = 0;
  std::uint32_t gap_count = 0;
};

// ---- orders ----

// Paths component by component: repeated separators do not count, a root
// sorts first, and a path sorts before every longer path it is a prefix of.
std::strong_ordering compare_paths(std::string_view a, std::string_view b);

// Sorts every list of the snapshot by its keys (stable).
void sort_snapshot(SemanticSnapshot& snapshot);
void sort_generate(SemanticGenerate& generate);

}  // namespace quor_rtl_compiler::semantic_snapshot
