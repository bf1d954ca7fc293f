#pragma once

#include "WebPage.h"

#include <string>
#include <vector>

class FileAccess;
class StatusLog;

// Writes the web page and its status file beside the pictures at every update, for the
// uploader to publish after them: a viewer then never reads a status newer than the pictures.
class WebPagePublisher {
public:
    WebPagePublisher(FileAccess& files, StatusLog& statusLog);

    // Writes status.json, and index.html unless a page of the user's own has that name, into
    // `folder`, each replaced whole, and appends what it wrote to `uploadFiles`; false when a
    // file could not be written.
    bool Publish(const std::string& folder, const WebPageFacts& facts,
                 std::vector<std::string>& uploadFiles);

private:
    // A page that is missing or carries this program's marker may be replaced.
    bool MayReplacePage(const std::string& path);
    bool Write(const std::string& path, const std::string& content, const char* kind,
               std::vector<std::string>& uploadFiles);

    FileAccess& files;
    StatusLog& statusLog;
    // The user's own page is told about once a run.
    bool ownPageTold = false;
};
