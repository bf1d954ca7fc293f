#pragma once

#include <string>
#include <vector>

// Runs a subcommand that lives in a module beside the executable,
// vellicor-bench-MODULE.so, whose entry is
//     extern "C" int VellicorBenchCommand(const std::vector<std::string>& words);
// Subcommands that need the network or desktop libraries live in modules, so that the
// conversion subcommands, whose whole-process times are the benchmarks, do not pay for
// loading those libraries at every start (libcurl and its dependencies alone take about 7 ms).
int RunModuleCommand(const char* module, const std::vector<std::string>& words);

using ModuleEntry = int (*)(const std::vector<std::string>& words);
