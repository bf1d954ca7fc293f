#pragma once

#include <string>
#include <vector>

// vellicor-bench watch: runs the export routine on the real platform for a number of seconds,
// printing every line the status log gains, then stops it.
int RunWatch(const std::vector<std::string>& words);
