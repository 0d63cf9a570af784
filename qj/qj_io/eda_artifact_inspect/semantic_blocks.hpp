#pragma once
// The semantic blocks that the normalized summary carries for the formats
// whose bounded decoders live in their own libraries (OASIS, SDC, LEF, DEF,
// Liberty). Each alias below names the block's record type. Until a
// format's library is linked here its alias is UnbuiltBlock: a block read
// back is kept as the JSON value it was, and the store's validator for that
// format, which cannot re-derive it, refuses the receipt. Wiring a library
// in is changing its alias to the library's record type.
#include "base/json/json.hpp"
#include "qj/qj_io/def_semantics/round_trip.hpp"
#include "qj/qj_io/lef_semantics/round_trip.hpp"
#include "qj/qj_io/liberty_semantics/round_trip.hpp"
#include "qj/qj_io/oasis_semantics/model.hpp"
#include "qj/qj_io/sdc/sdc.hpp"

namespace qj_io::eda_artifact_inspect {

struct UnbuiltBlock {
  quor_json::Value value;
  friend bool operator==(const UnbuiltBlock&, const UnbuiltBlock&) = default;
};

using OasisSemanticsBlock = oasis_semantics::OasisSemanticModelV1;
using SdcConstraintsBlock = sdc::SdcConstraintSetV1;
using LefSemanticsBlock = lef_semantics::LefSemanticRoundTripV1;
using DefSemanticsBlock = def_semantics::DefSemanticRoundTripV1;
using LibertySemanticsBlock = liberty_semantics::LibertySemanticRoundTripV1;

}  // namespace qj_io::eda_artifact_inspect

template <>
struct quor_json::Codec<qj_io::eda_artifact_inspect::UnbuiltBlock> {
  static std::string expecting() { return "any value"; }
  template <class Src>
  static Result<void> read(Src& s, qj_io::eda_artifact_inspect::UnbuiltBlock& out) {
    return Codec<Value>::read(s, out.value);
  }
  template <class W>
  static void write(W& w, const qj_io::eda_artifact_inspect::UnbuiltBlock& v) {
    Codec<Value>::write(w, v.value);
  }
};
