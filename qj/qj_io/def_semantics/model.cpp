#include "qj/qj_io/def_semantics/model.hpp"

namespace qj_io::def_semantics {

std::string DefSemanticError::display() const {
  switch (kind) {
    case DefSemanticErrorKind::EmptyInput:
      return "DEF semantic input is empty";
    case DefSemanticErrorKind::InputTooLarge:
      return "DEF semantic input exceeds " + std::to_string(kMaxDefSemanticInputBytes) + " bytes";
    case DefSemanticErrorKind::Parse:
      return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    case DefSemanticErrorKind::InvalidModel:
      return "invalid DEF semantic model: " + message;
    case DefSemanticErrorKind::Serialization:
      return "DEF semantic serialization failed: " + message;
    case DefSemanticErrorKind::ReparseMismatch:
      return "canonical DEF semantic reparse did not match the typed model";
    case DefSemanticErrorKind::IndependentReadbackMismatch:
      return "canonical DEF independent inventory readback did not match the typed model";
  }
  return message;
}

std::string independent_readback_json(const IndependentDefReadbackV1& readback) {
  return quor_json::to_compact(readback);
}

}  // namespace qj_io::def_semantics
