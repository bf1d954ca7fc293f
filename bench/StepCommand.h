#pragma once

#include <string>
#include <vector>

// vellicor-bench step: what one update of the export routine does to the image and the
// animation, once.
int RunStep(const std::vector<std::string>& words);
