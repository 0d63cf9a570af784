#include "rtl_engine/simulation/documents.hpp"

namespace quor_rtl_engine::simulation {

RtlSimulationSupportV1 RtlSimulationSupportV1::statement() {
  return RtlSimulationSupportV1{
      true,
      "discrete-cycle; period labels VCD time only",
      false,
      {"owned native synthesizable subset lowered to logic-netlist-2", "Boolean combinational cells and positive-edge DFFs",
       "constant-valued active-high or active-low asynchronous reset",
       "one scalar top-level clock and complete per-cycle input vectors"},
      {"four-state X/Z semantics and strength resolution",
       "delay controls, specify blocks, timing checks, and scheduler regions",
       "behavioral testbenches, initial blocks, classes, DPI, UVM, and assertions",
       "multiple clocks, negative-edge storage, latches, and dynamic processes",
       "external simulator fallback or report ingestion"},
  };
}

std::string admission_indented_json(const RtlSimulationAdmissionV1& admission) {
  return quor_json::to_indented(admission);
}
std::string preflight_indented_json(const RtlSimulationPreflightV1& preflight) {
  return quor_json::to_indented(preflight);
}
std::string preflight_compact_json(const RtlSimulationPreflightV1& preflight) {
  return quor_json::to_compact(preflight);
}
std::string receipt_compact_json(const RtlSimulationReceiptV1& receipt) { return quor_json::to_compact(receipt); }
std::string summary_compact_json(const RtlSimulationSummaryV1& summary) { return quor_json::to_compact(summary); }
std::string trace_report_compact_json(const event_sim::EventSimTraceReport& report) {
  return quor_json::to_compact(report);
}

}  // namespace quor_rtl_engine::simulation
