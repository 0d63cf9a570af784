#pragma once
// Declares the JSON descriptor of a record of this library: object or array
// form when read, declaration order when written, the type's own name in
// reading messages ("struct <Type>").
#include "base/json/json.hpp"

#define QUOR_PLR_RECORD(Type, ...)                                \
  template <>                                                    \
  struct quor_json::Describe<quor_physical_local_runner::Type> { \
    using T = quor_physical_local_runner::Type;                  \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__);  \
  };

// The same for records whose absent optional members are written as null.
#define QUOR_PLR_RECORD_NULLS(Type, ...)                                              \
  template <>                                                                        \
  struct quor_json::Describe<quor_physical_local_runner::Type> {                     \
    using T = quor_physical_local_runner::Type;                                      \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__).absent(Absent::Null); \
  };
