#include "WindowList.h"

#include "SessionDesktop.h"
#include "Utf8.h"

std::string CutWindowTitle(const std::string& title) {
    std::size_t end = 0;
    for (int characters = 0; end < title.size() && characters < MaxWindowTitleLength;
         ++characters) {
        // A sequence is its lead byte and at most three continuation bytes; in malformed
        // text every four bytes count at least once, so that no title escapes the cut.
        ++end;
        for (int extra = 0; extra < 3 && end < title.size() &&
                            IsUtf8ContinuationByte(static_cast<unsigned char>(title[end]));
             ++extra) {
            ++end;
        }
    }
    return title.substr(0, end);
}

void FillWindowList(WindowList& list, const std::vector<TitledWindow>& windows) {
    list.count = 0;
    list.titles.clear();
    for (const TitledWindow& window : windows) {
        if (list.count == MaxListedWindows) {
            break;
        }
        if (window.title.empty()) {
            continue;
        }
        list.titles.push_back(CutWindowTitle(window.title));
        list.handles[static_cast<std::size_t>(list.count)] = window.handle;
        ++list.count;
    }
}

WindowList CollectWindows(DesktopSession& session) {
    const std::unique_ptr<SessionDesktop> desktop = session.OpenSessionDesktop();
    WindowList list;
    FillWindowList(list, desktop ? desktop->TitledTopLevelWindows() : std::vector<TitledWindow>{});
    return list;
}
