#pragma once

// What build the program is: the release version and the commit of the
// checkout it was built from (velv::BuildId).

#include <string>

// "Velvane <version> [<commit>]", as the About box, the title and
// --version show it.
std::string ProductVersionText();
