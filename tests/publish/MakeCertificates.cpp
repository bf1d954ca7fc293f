// Makes the test certificates of the TLS tests in the folder it is given, for servers that a
// test fixture starts before the tests run.
#include "TestPrograms.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    return MakeTestCertificates(argv[1]) ? 0 : 1;
}
