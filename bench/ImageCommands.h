#pragma once

#include <string>
#include <vector>

// vellicor-bench census, image, frame and update: one conversion step each, on real files.
int RunCensus(const std::vector<std::string>& words);
int RunImage(const std::vector<std::string>& words);
int RunFrame(const std::vector<std::string>& words);
int RunUpdate(const std::vector<std::string>& words);
