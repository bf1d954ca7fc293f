/*
 * Puts the web page and then its status file into one folder and tells the status log how each
 * went. Publish asks MayReplacePage whether the page's name is free or held by one of this
 * program's own pages; the status file is written without that question. Both go through Write,
 * which adds a path to the caller's upload list only after the file is in place, so the list keeps
 * the order of writing.
 */
#include "WebPagePublisher.h"

#include "FileAccess.h"
#include "StatusLog.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

constexpr const char* WritingLine = "Writing web page...\r\n";
constexpr const char* WriteFailedStart = "Writing the web page failed: ";
// A page of the user's own is looked at this far for the marker, which is on its second line.
constexpr std::size_t MarkerSearchLength = 4096;

} // namespace

WebPagePublisher::WebPagePublisher(FileAccess& files, StatusLog& statusLog)
    : files(files), statusLog(statusLog) {}

bool WebPagePublisher::Publish(const std::string& folder, const WebPageFacts& facts,
                               std::vector<std::string>& uploadFiles) {
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    const std::string page = prefix + WebPageName;
    // Stays true when the user's own page is left alone: that is no failure.
    bool written = true;
    if (MayReplacePage(page)) {
        written = Write(page, WebPageHtml(facts), "web page", uploadFiles);
    }
    // Write stands before `written` in the condition so that the status file is still written
    // after the page failed.
    return Write(prefix + WebStatusName, WebStatusJson(facts), "page status", uploadFiles) &&
           written;
}

bool WebPagePublisher::MayReplacePage(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{files.OpenRegularFile(path),
                                                               std::fclose};
    // errno is tested before any other call, which could overwrite it.
    if (!file) {
        // Missing: ours to make. Anything else that cannot be read is not ours to replace.
        if (errno == ENOENT) {
            return true;
        }
    } else {
        std::string start(MarkerSearchLength, '\0');
        // Cut to the bytes really read, so a page shorter than the limit is not searched with zero
        // padding behind it.
        start.resize(std::fread(start.data(), 1, start.size(), file.get()));
        if (IsOwnWebPage(start)) {
            return true;
        }
    }
    if (!ownPageTold) {
        statusLog.Append(path + " is not a page of Vellicor: it is left as it is, and only "
                                "the page status is published.\r\n");
        ownPageTold = true;
    }
    return false;
}

bool WebPagePublisher::Write(const std::string& path, const std::string& content, const char* kind,
                             std::vector<std::string>& uploadFiles) {
    statusLog.Append(WritingLine);
    const std::unique_ptr<FileReplacement> replacement = files.ReplaceFile(path);
    // The order matters: File() is used only after Create succeeded, and Commit is reached only
    // when every byte was accepted, so a short write never replaces the old file.
    const bool written =
        replacement->Create() &&
        std::fwrite(content.data(), 1, content.size(), replacement->File()) == content.size() &&
        replacement->Commit();
    if (!written) {
        const std::string folder = files.UnwritableFolder(path);
        statusLog.ReplaceLastLine(WriteFailedStart + path +
                                  (folder.empty()
                                       ? std::string(" could not be written.\r\n")
                                       : ": the folder " + folder + " is not writable.\r\n"));
        return false;
    }
    statusLog.ReplaceLastLine(path + " (" + kind + ") created.\r\n");
    uploadFiles.push_back(path);
    return true;
}
