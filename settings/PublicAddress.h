#pragma once

#include <string_view>

// Whether `address` can be handed out as the public address of the published folder: an
// http:// or https:// address (scheme in any case) naming a host, optionally with a port
// and a path, with no space or control character anywhere and no login in front of the host.
// Anything else could not be opened by a browser, or would show a login to whoever the link
// is passed on to.
bool IsPublicAddress(std::string_view address);
