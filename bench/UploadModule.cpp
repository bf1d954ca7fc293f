// The entry of the module vellicor-bench-upload.so.
#include "ModuleCommand.h"
#include "UploadCommand.h"

extern "C" int VellicorBenchCommand(const std::vector<std::string>& words) {
    return RunUpload(words);
}
