#include "rtl_engine/synth/error.hpp"

#include <array>

namespace quor_rtl_engine::synth {

namespace {
constexpr std::array<std::string_view, 21> kResourceKindText{
    "source count",
    "source byte count",
    "source-bundle byte count",
    "source token count",
    "source-bundle token count",
    "include occurrence count",
    "expanded include token count",
    "identifier byte count",
    "constant width",
    "flattened constant-bit count",
    "hierarchy depth",
    "flattened instance count",
    "generate depth",
    "generate iteration count",
    "selected generate token work",
    "generate binding-copy work",
    "occurrence specialization token work",
    "source-bundle module count",
    "flattened signal-bit count",
    "dynamic arithmetic width",
    "dynamic arithmetic gate work",
};

SynthError located(SynthError::Kind kind, const SourceLocation& at, std::string message) {
  SynthError e;
  e.kind = kind;
  e.path = at.path;
  e.line = at.line;
  e.column = at.column;
  e.message = std::move(message);
  return e;
}
}  // namespace

std::string_view resource_kind_text(SynthResourceKind kind) {
  return kResourceKindText[static_cast<std::size_t>(kind)];
}

std::string location_text(const SourceLocation& at) {
  return at.path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

SynthError SynthError::invalid_top() {
  SynthError e;
  e.kind = Kind::InvalidTop;
  return e;
}
SynthError SynthError::duplicate_source_path(std::string path) {
  SynthError e;
  e.kind = Kind::DuplicateSourcePath;
  e.path = std::move(path);
  return e;
}
SynthError SynthError::resource_limit(SynthResourceKind kind, std::string scope, std::uint64_t observed,
                                      std::uint64_t maximum) {
  SynthError e;
  e.kind = Kind::ResourceLimit;
  e.resource = kind;
  e.scope = std::move(scope);
  e.observed = observed;
  e.maximum = maximum;
  return e;
}
SynthError SynthError::top_not_found(std::string name) {
  SynthError e;
  e.kind = Kind::TopNotFound;
  e.name = std::move(name);
  return e;
}
SynthError SynthError::top_defined_twice(std::string name) {
  SynthError e;
  e.kind = Kind::TopDefinedTwice;
  e.name = std::move(name);
  return e;
}
SynthError SynthError::parse(const SourceLocation& at, std::string message) {
  return located(Kind::Parse, at, std::move(message));
}
SynthError SynthError::unsupported(const SourceLocation& at, std::string message) {
  return located(Kind::Unsupported, at, std::move(message));
}
SynthError SynthError::elaboration(const SourceLocation& at, std::string message) {
  return located(Kind::Elaboration, at, std::move(message));
}
SynthError SynthError::semantic(std::string name, std::string message) {
  SynthError e;
  e.kind = Kind::Semantic;
  e.name = std::move(name);
  e.message = std::move(message);
  return e;
}
SynthError SynthError::netlist_validation(std::string message) {
  SynthError e;
  e.kind = Kind::NetlistValidation;
  e.message = std::move(message);
  return e;
}

std::string SynthError::text() const {
  auto where = [&] { return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": "; };
  switch (kind) {
    case Kind::NoSources:
      return "synthesis requires at least one source";
    case Kind::InvalidTop:
      return "synthesis top must be a non-reserved simple SystemVerilog identifier";
    case Kind::DuplicateSourcePath:
      return "duplicate source path `" + path + "`";
    case Kind::ResourceLimit:
      return "synthesis resource limit exceeded for " + std::string(resource_kind_text(resource)) + " in " +
             scope + ": observed " + std::to_string(observed) + ", maximum " + std::to_string(maximum);
    case Kind::TopNotFound:
      return "top module `" + name + "` was not found";
    case Kind::TopDefinedTwice:
      return "top module `" + name + "` is defined more than once";
    case Kind::Parse:
      return where() + "parse error: " + message;
    case Kind::Unsupported:
      return where() + "unsupported synthesis construct: " + message;
    case Kind::Elaboration:
      return where() + "synthesis elaboration error: " + message;
    case Kind::Semantic:
      return "synthesis semantic error in `" + name + "`: " + message;
    case Kind::NetlistValidation:
      return "logic netlist validation failed: " + message;
  }
  return {};
}

}  // namespace quor_rtl_engine::synth
