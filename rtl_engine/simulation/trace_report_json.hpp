#pragma once
// The trace report's JSON form: fourteen keys in field order, compact on
// output, object or array of the fourteen values on input.
#include "rtl_engine/simulation/bit_json.hpp"
#include "rtl_engine/simulation/event_sim.hpp"

template <>
struct quor_json::Describe<quor_rtl_engine::event_sim::EventSimTraceReport> {
  using T = quor_rtl_engine::event_sim::EventSimTraceReport;
  using Bits = quor_rtl_engine::simulation::BitListCodec;
  static constexpr auto json = record<T>(
      "EventSimTraceReport", field<&T::schema>("schema"), field<&T::implementation_id>("implementation_id"),
      field<&T::semantics_id>("semantics_id"), field<&T::netlist_content_sha256>("netlist_content_sha256"),
      field<&T::step_count>("step_count"), field<&T::input_bit_count>("input_bit_count"),
      field<&T::register_count>("register_count"), field<&T::output_bit_count>("output_bit_count"),
      field<&T::stored_bit_count>("stored_bit_count"), field<&T::initial_inputs>("initial_inputs").codec<Bits>(),
      field<&T::initial_register_values>("initial_register_values").codec<Bits>(),
      field<&T::ordered_inputs>("ordered_inputs").codec<Bits>(),
      field<&T::register_values_after>("register_values_after").codec<Bits>(),
      field<&T::output_values_after>("output_values_after").codec<Bits>());
};
