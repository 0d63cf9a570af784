#pragma once
// The kernel's one error type. Callers outside the kernel print it by its
// display text, unchanged; readers that reject input use the invalid-input
// kind with a fixed English message.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qj_kernel {

class QjError {
 public:
  // Declaration order is observable (the variants are matched by position).
  enum class Kind : std::uint8_t {
    DimMismatch,
    InvalidMesh,
    InvalidInput,
    MissingBoundary,
    SingularMatrix,
    Diverged,
    CouplingDiverged,
    MaterialNotFound,
  };

  static QjError invalid_input(std::string message) { return QjError(Kind::InvalidInput, std::move(message)); }
  static QjError invalid_mesh(std::string message) { return QjError(Kind::InvalidMesh, std::move(message)); }
  static QjError material_not_found(std::string key) { return QjError(Kind::MaterialNotFound, std::move(key)); }

  Kind kind() const { return kind_; }
  // The held text (the message of InvalidInput and InvalidMesh, the key of
  // MaterialNotFound).
  const std::string& text() const { return text_; }
  // "invalid input: " + message, and so on per kind.
  std::string display() const;

  friend bool operator==(const QjError&, const QjError&) = default;

 private:
  QjError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

}  // namespace qj_kernel
