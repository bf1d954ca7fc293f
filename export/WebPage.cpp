#include "WebPage.h"

#include "CivilTime.h"

#include <cstdio>

namespace {

// The first line of every page this program writes; a page without it is the user's own.
constexpr const char* Marker = "<!-- Written by Vellicor for Korvane at every update. -->";

// The page's script. A picture stays on screen until its successor has loaded, so that a
// failed load never blanks it, and is fetched again only for a picture time it has not shown
// yet; every file is asked for with a query of its own, so that no cache between the viewer
// and the server hands out an old copy.
constexpr const char* Script = R"JS(
(function () {
  var $ = function (id) { return document.getElementById(id); };
  var stale = +document.body.dataset.stale * 60000, time = null, due = null;
  function two(n) { return (n < 10 ? '0' : '') + n; }
  function hm(t) { var d = new Date(t); return two(d.getHours()) + ':' + two(d.getMinutes()); }
  function tell() {
    if (time === null) return;
    var m = Math.floor((Date.now() - time) / 60000);
    $('s').textContent = Date.now() - time > stale ? 'Not updated since ' + hm(time) :
      'Updated ' + hm(time) + ' (' + (m < 1 ? 'just now' : m == 1 ? '1 minute ago' :
      m + ' minutes ago') + ')';
  }
  function show(img, name) {
    if (!img || !name || img.dataset.t == time) return;
    var t = time, next = new Image();
    next.onload = function () { img.src = next.src; img.dataset.t = t; };
    next.src = encodeURIComponent(name) + '?t=' + t;
  }
  function ask() {
    fetch('status.json?t=' + Date.now(), { cache: 'no-store' })
      .then(function (r) { if (!r.ok) throw r.status; return r.json(); })
      .then(function (s) {
        time = Date.parse(s.time);
        due = s.next ? Date.parse(s.next) : null;
        show($('i'), s.image);
        show($('a'), s.animation);
      })
      .catch(function () {})
      .then(function () {
        tell();
        // Twice a minute, or a little after the next picture is due when that is sooner.
        var untilDue = due === null ? 30000 : due + 5000 - Date.now();
        setTimeout(ask, untilDue > 0 && untilDue < 30000 ? untilDue : 30000);
      });
  }
  setInterval(tell, 10000);
  ask();
})();
)JS";

void AppendHtmlEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
}

// A file name as a relative address: every byte but the unreserved ones percent-encoded, so
// that a name with spaces, '#' or '?' still names the file.
void AppendUrlEncoded(std::string& out, const std::string& name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const unsigned char c : name) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
}

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendImage(std::string& out, const char* id, const std::string& name,
                 const std::string& comment) {
    if (name.empty()) {
        return;
    }
    out += "<p><img id=\"";
    out += id;
    out += "\" src=\"";
    AppendUrlEncoded(out, name);
    out += "\" alt=\"";
    AppendHtmlEscaped(out, comment);
    out += "\"></p>\n";
}

} // namespace

std::string Iso8601(std::int64_t time, const std::tm& local) {
    // The offset is what the broken-down local time says beyond the universal one.
    const std::int64_t offsetMinutes = (WallClockSeconds(local) - time) / 60;
    const std::int64_t offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+',
                  static_cast<int>(offset / 60), static_cast<int>(offset % 60));
    return text;
}

std::string WebPageHtml(const WebPageFacts& facts) {
    std::string page = std::string("<!DOCTYPE html>\n") + Marker + "\n";
    page += "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Vellicor for Korvane</title>\n"
            // An icon of its own, so that the browser asks the server for none.
            "<link rel=\"icon\" href=\"data:,\">\n"
            "<style>body{font-family:sans-serif;margin:1em;color:#222;background:#fff}"
            "img{max-width:100%;height:auto}</style>\n</head>\n";
    page += "<body data-stale=\"" + std::to_string(facts.staleMinutes) + "\">\n";
    char taken[40];
    std::strftime(taken, sizeof taken, "%Y-%m-%d %H:%M", &facts.pictureLocal);
    page += "<p id=\"s\">Picture of " + std::string(taken) + "</p>\n";
    AppendImage(page, "i", facts.image, facts.comment);
    AppendImage(page, "a", facts.animation, facts.comment);
    page += "<script>";
    page += Script;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

std::string WebStatusJson(const WebPageFacts& facts) {
    std::string json = "{\"time\":\"" + Iso8601(facts.pictureTime, facts.pictureLocal) + "\"";
    json += ",\"next\":";
    json += facts.nextTime ? "\"" + Iso8601(*facts.nextTime, facts.nextLocal) + "\"" : "null";
    json += ",\"width\":" + std::to_string(facts.width);
    json += ",\"height\":" + std::to_string(facts.height);
    json += ",\"frames\":" + std::to_string(facts.frames);
    json += ",\"image\":";
    if (facts.image.empty()) {
        json += "null";
    } else {
        AppendJsonString(json, facts.image);
    }
    json += ",\"animation\":";
    if (facts.animation.empty()) {
        json += "null";
    } else {
        AppendJsonString(json, facts.animation);
    }
    json += "}\n";
    return json;
}

bool IsOwnWebPage(const std::string& page) {
    return page.find(Marker) != std::string::npos;
}
