// vellicor-bench: a driver for benchmarks and checks of the conversion and transfer steps on
// real files. Each subcommand lives in a file of its own and has one entry in the table below.
#include "BenchCommand.h"
#include "ImageCommands.h"
#include "ModuleCommand.h"
#include "PipelineCommand.h"
#include "StepCommand.h"

#include <cstdio>
#include <cstring>

namespace {

int RunUploadModule(const std::vector<std::string>& words) {
    return RunModuleCommand("upload", words);
}

int RunWatchModule(const std::vector<std::string>& words) {
    return RunModuleCommand("watch", words);
}

int RunLogModule(const std::vector<std::string>& words) {
    return RunModuleCommand("log", words);
}

const BenchCommand Commands[] = {
    {"census", "CAPTURE", RunCensus},
    {"image", "CAPTURE OUT --depth BITS|auto [--comment TEXT]", RunImage},
    {"frame", "CAPTURE ANIM --depth BITS|auto [--comment TEXT] [--changed-only]", RunFrame},
    {"update", "ANIM --cutoff EPOCH_SECONDS --rate R --pause P --skip S [--changed-only]",
     RunUpdate},
    {"step",
     "CAPTURE [--image OUT] --animation ANIM [--image-depth INDEX] [--animation-depth INDEX] "
     "[--image-comment T] [--animation-comment T] --cutoff EPOCH_SECONDS --rate R --pause P "
     "--skip S [--changed-only]",
     RunStep},
    {"pipeline",
     "CAPTURE --image OUT --animation ANIM [--image-depth INDEX] [--animation-depth INDEX] "
     "[--span M] [--rate R] [--pause P] [--skip S] [--repeat N] [--changed-only]",
     RunPipeline},
    {"upload",
     "--remote LOCATION [--login L] [--password-file F] [--passive] [--temp] [--disconnect] "
     "[--test | FILE...]",
     RunUploadModule},
    {"watch",
     "--capture FILE [--image F] [--animation F] [--image-depth I] [--animation-depth I] "
     "[--image-comment T] [--animation-comment T] [--rate R] [--span M] [--pause P] [--skip S] "
     "[--remote LOCATION] [--login L] [--password-file F] [--passive] [--temp] "
     "[--upload-list FILE] [--capture-interval N] [--beep] [--changed-only] [--web-page] "
     "--seconds S",
     RunWatchModule},
    {"log", "[--updates N] [--missing FILES] [--log-lines N] [--whole-text] [--block-ui MS]",
     RunLogModule},
};

void PrintUsage(const BenchCommand& command) {
    std::fprintf(stderr, "usage: vellicor-bench %s %s\n", command.name, command.usage);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const BenchCommand& command : Commands) {
            if (std::strcmp(argv[1], command.name) != 0) {
                continue;
            }
            const int result = command.run(std::vector<std::string>(argv + 2, argv + argc));
            if (result == BenchUsage) {
                PrintUsage(command);
            }
            return result;
        }
    }
    for (const BenchCommand& command : Commands) {
        PrintUsage(command);
    }
    return BenchUsage;
}
