#include "qj/qj_io/liberty_semantics/model.hpp"

namespace qj_io::liberty_semantics {

void LibertySemanticModelV1::write_json(std::string& out) const {
  quor_json::StringSink sink;
  sink.out = std::move(out);
  quor_json::write_canonical(*this, sink);
  out = std::move(sink.out);
}

quor_json::Result<LibertySemanticModelV1> LibertySemanticModelV1::read_json(quor_base::ByteView text) {
  return quor_json::read<LibertySemanticModelV1>(text);
}

std::string_view time_unit_text(LibertyTimeUnitV1 u) { return quor_base::enum_message(u); }
std::string_view capacitance_unit_text(LibertyCapacitanceUnitV1 u) { return quor_base::enum_message(u); }
std::string_view leakage_power_unit_text(LibertyLeakagePowerUnitV1 u) { return quor_base::enum_message(u); }
std::string_view direction_text(LibertyPinDirectionV1 d) { return quor_base::enum_message(d); }
std::string_view timing_type_text(LibertyTimingTypeV1 t) { return quor_base::enum_message(t); }

bool is_delay_arc(LibertyTimingTypeV1 t) {
  switch (t) {
    case LibertyTimingTypeV1::Combinational:
    case LibertyTimingTypeV1::RisingEdge:
    case LibertyTimingTypeV1::FallingEdge:
      return true;
    case LibertyTimingTypeV1::SetupRising:
    case LibertyTimingTypeV1::SetupFalling:
    case LibertyTimingTypeV1::HoldRising:
    case LibertyTimingTypeV1::HoldFalling:
      return false;
  }
  return false;
}

}  // namespace qj_io::liberty_semantics
