#pragma once

#include <string>
#include <vector>

// vellicor-bench pipeline: the conversion steps of one update, repeated, with their times and
// the process's peak resident memory.
int RunPipeline(const std::vector<std::string>& words);
