#include "ExportApp.h"
#include "SessionDesktop.h"

#include <cstdlib>

int main(int argc, char** argv) {
    PrepareSessionPlatform();
    CExportApp app(argc, argv);
    app.InitInstance();
    return EXIT_SUCCESS;
}
