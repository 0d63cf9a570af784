#include "qj/qj_kernel/error.hpp"

namespace qj_kernel {

std::string QjError::display() const {
  switch (kind_) {
    case Kind::InvalidMesh:
      return "invalid mesh: " + text_;
    case Kind::InvalidInput:
      return "invalid input: " + text_;
    case Kind::MaterialNotFound:
      return "material not found: " + text_;
    case Kind::DimMismatch:
    case Kind::MissingBoundary:
    case Kind::SingularMatrix:
    case Kind::Diverged:
    case Kind::CouplingDiverged:
      break;
  }
  // Only the text-carrying kinds can be made; the others arrive with their
  // own members once the solvers are built.
  return text_;
}

}  // namespace qj_kernel
