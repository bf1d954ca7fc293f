#pragma once

#include <string>
#include <vector>

// vellicor-bench upload: one FTP upload run with the given settings; prints the status log it
// wrote and exits 0 when the run reached its end. With --test, and no files, it runs the
// connection test instead: prints its log and its summary, and exits 0 when uploads work with
// the settings as given.
int RunUpload(const std::vector<std::string>& words);
