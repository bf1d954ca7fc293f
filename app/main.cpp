#include "ExportApp.h"

#include <cstdlib>

int main(int argc, char** argv) {
    CExportApp app(argc, argv);
    app.InitInstance();
    return EXIT_SUCCESS;
}
