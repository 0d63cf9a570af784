#pragma once
// Early return of the error side of a std::expected, so that long grammar
// functions read as the steps they implement.
#define SYNTH_CONCAT_INNER(a, b) a##b
#define SYNTH_CONCAT(a, b) SYNTH_CONCAT_INNER(a, b)
#define SYNTH_TRY(var, expr)                                                   \
  auto SYNTH_CONCAT(var, _result) = (expr);                                    \
  if (!SYNTH_CONCAT(var, _result))                                             \
    return std::unexpected(std::move(SYNTH_CONCAT(var, _result)).error());     \
  auto var = std::move(*SYNTH_CONCAT(var, _result))
#define SYNTH_CHECK(expr)                                                      \
  do {                                                                         \
    if (auto synth_status_ = (expr); !synth_status_)                           \
      return std::unexpected(std::move(synth_status_).error());                \
  } while (false)
