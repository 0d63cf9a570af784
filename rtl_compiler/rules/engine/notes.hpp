#pragma once
// The fixed labels and notes that rules attach to their findings, one row
// per rule, and the decorations that attach them: labels first, then notes,
// in the order given. Texts are UTF-8.
#include <optional>
#include <string>
#include <string_view>

#include "rtl_compiler/rules/engine/site.hpp"

namespace quor_rtl_compiler::rules::engine::notes {

inline constexpr std::string_view kDuplicateDefaultLabel = "the first default is here";
inline constexpr std::string_view kDuplicateDefaultNote =
    "a case statement may have at most one default (IEEE 1800-2017 §12.5)";
inline constexpr std::string_view kInferredLatchLabel = "assigned here, but not on every path";
inline constexpr std::string_view kInferredLatchNote =
    "assign a default to every target at the top of the block, then conditionally override";
inline constexpr std::string_view kBitOverlapLabel = "first driver of this";
inline constexpr std::string_view kBitOverlapNote =
    "disjoint slices, elements or members of one signal may be driven from different processes; these are not disjoint";
inline constexpr std::string_view kCombLoopNote =
    "there is no register anywhere on this path, so the value has no fixed point to settle to. Break the loop with a flop, or with a term that does not depend on the chain";
inline constexpr std::string_view kTimingNote =
    "move it to a plain 'always' block; always_comb and always_ff each promise a fixed timing model, and this breaks it";
inline constexpr std::string_view kBlockingInFfNote =
    "use '<=' for clocked state; '=' is for combinational logic and for variables local to the block";
inline constexpr std::string_view kCaseXNote =
    "use 'casez': it wildcards z and '?' only, so it cannot silently swallow a genuine x-propagation bug in the selector";
inline constexpr std::string_view kCaseEqualityNote =
    "if don't-care matching was the intent, the operator for that is '==?' (§11.4.6); case equality is strict and an x must be matched by an x";
inline constexpr std::string_view kUniqueWithoutDefaultNote =
    "add an explicit default. A synthesizer may assume the unlisted values never occur and delete the logic that would have handled them";
inline constexpr std::string_view kEqualityWithXLiteralNote =
    "an x bit matches nothing, so '==' here yields 0 or x and NEVER 1 (§11.4.5) — the branch it guards is dead on every input, and '!=' is the mirror (never 0, so its 'else' is dead). To TEST for x the operator is '===', and in synthesizable RTL neither belongs, because gates have no x";
inline constexpr std::string_view kUnreachableItemNote =
    "this arm is dead code: widen the selector, or resize the literal";
inline constexpr std::string_view kPartSelectDirectionNote =
    "the left bound of a part-select must address the more significant bit, in the direction the vector was declared (IEEE 1800-2017 §11.5.1)";
inline constexpr std::string_view kPartSelectRangeNote =
    "an out-of-range part-select does not fail: the bits that exist are read and the rest read as x, and on a WRITE the out-of-range bits are silently dropped (§11.5.1). The result is a narrower answer than the code asks for, and nothing announces it";
inline constexpr std::string_view kArithmeticShiftNote =
    "if a logical shift was the intent, write '>>' and say so; if a sign-extending shift was, the operand has to be signed for '>>>' to do anything at all";
inline constexpr std::string_view kDivideByZeroNote =
    "§11.4.3: division or modulus by zero is not an error and is not zero — the result is all-x, and the x propagates into everything downstream. If the divisor is a parameter, guard it at elaboration";
inline constexpr std::string_view kUnsizedInConcatNote =
    "inside braces every operand must know its own width, because the result's width is their sum; this is the opposite of an ordinary expression context, which is why the mistake is so easy to make";
inline constexpr std::string_view kVariableReplicationNote =
    "the count fixes the WIDTH of the result, and a width must be known at elaboration; no hardware changes its own bit count at run time";
inline constexpr std::string_view kAssertionWithoutClockNote =
    "§16.16: a concurrent assertion's leading clock may be explicit, inherited from a named property, taken from the enclosing procedural block, or supplied by a 'default clocking'. With none of them the clock cannot be resolved and the assertion is not merely unclocked — it is illegal, and tools do not agree on what to do with it";
inline constexpr std::string_view kAssertionWithoutDisableIffNote =
    "§16.12.2: 'disable iff (!rst_n)' aborts the attempts that are in flight when reset asserts — they are recorded as disabled, not as failures. Without it, an attempt launched before reset samples undriven values and reports a failure the design never had. 'default disable iff (!rst_n);' declares it once for the whole module and is accepted here";
inline constexpr std::string_view kSampledValueInImmediateNote =
    "§16.3: an immediate assertion is nontemporal — it is an 'if' with a message. §16.9.3's sampled-value functions are defined against a clock and report on its PREVIOUS tick, and there is no clock here to have had one. Either write it as 'assert property (@(posedge clk) …)', or put the assertion inside the clocked block whose edge you meant";
inline constexpr std::string_view kPropertyNeverAssertedNote =
    "§16.12: a property declaration describes a behaviour; it does not check for one. Nothing happens until an 'assert property', 'assume property' or 'cover property' directive names it — so an unbound property is not a check that is passing, it is a check that never ran";
inline constexpr std::string_view kIndexRangeNote =
    "an out-of-range select is not an error: it reads as x (or 0) and a write to it is silently dropped, so the addressing bug never announces itself";
inline constexpr std::string_view kIterationPrefix = "on the iteration where ";

// Only notes.
Decoration with_note(std::string_view note);
// One label at a location the rule lowered, then one note.
Decoration with_label_and_note(source::FileSpan at, std::string_view label, std::string_view note);
// The index note, and for a finding that holds only on some iterations the
// iteration it holds on.
Decoration index_range(std::optional<std::string> iteration);
// The note of a comparison of a signed operand against an unsigned one.
std::string mixed_sign_note(std::string_view signed_operand, std::string_view unsigned_operand);

}  // namespace quor_rtl_compiler::rules::engine::notes
