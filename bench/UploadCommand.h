#pragma once

#include <string>
#include <vector>

// vellicor-bench upload: one FTP upload run with the given settings; prints the status log it
// wrote and exits 0 when the run reached its end.
int RunUpload(const std::vector<std::string>& words);
