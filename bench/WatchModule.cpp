// The entry of the module vellicor-bench-watch.so.
#include "ModuleCommand.h"
#include "WatchCommand.h"

extern "C" int VellicorBenchCommand(const std::vector<std::string>& words) {
    return RunWatch(words);
}
