#pragma once

// What build the program is: the release version and the commit of the
// checkout it was built from.

#include <string>

// Ten hexadecimal digits of the commit, "+" after them when the checkout
// had changes not committed; "unknown" when it was not built from a git
// checkout. Written by the build (build_commit.cmake).
const char* BuildCommit();

// "Velvane <version> [<commit>]", as the About box, the title and
// --version show it.
std::string ProductVersionText();
