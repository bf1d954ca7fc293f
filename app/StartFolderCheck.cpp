#include "StartFolderCheck.h"

#include "PosixFileAccess.h"
#include "StartChecks.h"

std::string StartFolderCheck(const MainDlgSettings& settings) {
    PosixFileAccess files;
    return FolderCheckMessage(settings, files);
}
