#include "StringTable.h"

std::string_view LoadStringResource(int stringId) {
    if (stringId == StringAboutItem) {
        return "&About Vellicor for Korvane...";
    }
    return {};
}
