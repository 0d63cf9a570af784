#pragma once
// The single entry of the native synthesiser: a bundle of named sources and a
// top name in, a validated logic netlist with its report out, or the first
// error of the earliest stage. Pure: no files, clock or environment.
#include "rtl_engine/synth/front_half.hpp"
#include "rtl_engine/synth/synth_report.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::string_view kPassPosedgeRegisterLower = "posedge-register-lower";

SynthResult<SynthRunResult> synthesize(const SynthRequest& request);

}  // namespace quor_rtl_engine::synth
