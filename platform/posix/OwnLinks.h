#pragma once

#include <string>

// The symbolic links the program follows at the files it writes and reads: only those that
// another user cannot have put in place. A link is followed when it belongs to this user or
// root and lies in a folder that belongs to one of them and that nobody else can write (or
// that has the sticky bit, so that others cannot replace what is in it); every other link is
// foreign.
enum class LinkStep {
    NotALink, // `path` is no link, is missing, or its link cannot be read: nothing to follow
    Followed, // `path` was a link of the user's and now names where it leads
    Foreign,  // `path` is a link that must not be followed
};

// One step along the links at `path`, each link read through a descriptor of its own, so that
// the link whose owner was checked is the link that is read.
LinkStep FollowOwnLink(std::string& path);

// The links are followed one at most this many times, as the kernel follows them.
inline constexpr int MaxLinksFollowed = 40;
