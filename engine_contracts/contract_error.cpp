#include "engine_contracts/contract_error.hpp"

#include <string>

namespace quor_engine_contracts {

namespace {

using Kind = EngineContractErrorKind;

// Fills "{name}" placeholders of a message template in one pass, so carried
// texts are inserted as they are, never re-scanned.
std::string render(std::string_view tmpl, const EngineContractError& e) {
  std::string out;
  out.reserve(tmpl.size() + e.field.size() + e.reason.size() + e.owned.size());
  std::size_t i = 0;
  while (i < tmpl.size()) {
    if (tmpl[i] == '{') {
      std::size_t close = tmpl.find('}', i);
      std::string_view name = tmpl.substr(i + 1, close - i - 1);
      if (name == "field") out += e.field;
      else if (name == "reason") out += e.reason;
      else if (name == "actual") out += std::to_string(e.actual);
      else if (name == "limit") out += std::to_string(e.limit);
      else out += e.owned;  // found, id, message
      i = close + 1;
      continue;
    }
    out += tmpl[i++];
  }
  return out;
}

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

EngineContractError EngineContractError::unsupported_schema(std::string_view field, std::string_view found) {
  EngineContractError e;
  e.kind = Kind::UnsupportedSchema;
  e.field = field;
  e.owned = std::string(found);
  return e;
}

EngineContractError EngineContractError::invalid_field(std::string_view field, std::string_view reason) {
  EngineContractError e;
  e.kind = Kind::InvalidField;
  e.field = field;
  e.reason = reason;
  return e;
}

EngineContractError EngineContractError::too_many_artifacts(std::string_view field, std::size_t actual,
                                                            std::size_t limit) {
  EngineContractError e;
  e.kind = Kind::TooManyArtifacts;
  e.field = field;
  e.actual = actual;
  e.limit = limit;
  return e;
}

EngineContractError EngineContractError::duplicate_artifact_id(std::string_view id) {
  EngineContractError e;
  e.kind = Kind::DuplicateArtifactId;
  e.owned = std::string(id);
  return e;
}

EngineContractError EngineContractError::invalid_result_state(std::string_view reason) {
  EngineContractError e;
  e.kind = Kind::InvalidResultState;
  e.reason = reason;
  return e;
}

EngineContractError EngineContractError::invalid_fallback(std::string_view reason) {
  EngineContractError e;
  e.kind = Kind::InvalidFallback;
  e.reason = reason;
  return e;
}

EngineContractError EngineContractError::serialization(std::string_view message) {
  EngineContractError e;
  e.kind = Kind::Serialization;
  e.owned = std::string(message);
  return e;
}

EngineContractError EngineContractError::of(EngineContractErrorKind kind) {
  EngineContractError e;
  e.kind = kind;
  return e;
}

std::string EngineContractError::display() const { return render(quor_base::enum_message(kind), *this); }

std::string EngineContractError::debug_text() const {
  std::string out(quor_base::enum_name(kind));
  switch (kind) {
    case Kind::UnsupportedSchema:
      out += " { field: ";
      append_quoted(out, field);
      out += ", found: ";
      append_quoted(out, owned);
      out += " }";
      break;
    case Kind::InvalidField:
      out += " { field: ";
      append_quoted(out, field);
      out += ", reason: ";
      append_quoted(out, reason);
      out += " }";
      break;
    case Kind::TooManyArtifacts:
      out += " { field: ";
      append_quoted(out, field);
      out += ", actual: " + std::to_string(actual) + ", limit: " + std::to_string(limit) + " }";
      break;
    case Kind::DuplicateArtifactId:
    case Kind::Serialization:
      out += '(';
      append_quoted(out, owned);
      out += ')';
      break;
    case Kind::InvalidResultState:
    case Kind::InvalidFallback:
      out += '(';
      append_quoted(out, reason);
      out += ')';
      break;
    case Kind::JobIdMismatch:
    case Kind::CancellationIdMismatch:
    case Kind::PlacementMismatch:
    case Kind::JobDigestMismatch:
    case Kind::FallbackDenied:
      break;
  }
  return out;
}

}  // namespace quor_engine_contracts
