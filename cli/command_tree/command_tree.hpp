#pragma once
// The declarative command tree of quor: declarations, parsing, typed values,
// help and usage rendering, and the command-line error type.
#include "cli/command_tree/command.hpp"
#include "cli/command_tree/error.hpp"
#include "cli/command_tree/matches.hpp"
#include "cli/command_tree/parse.hpp"
#include "cli/command_tree/render.hpp"
#include "cli/command_tree/value.hpp"
