#pragma once

#include <string>

#include "tests/support/server_double.h"

namespace kv::test {

// The maker's web pages on a server double, as the app's web views load them: the help site
// (/help/ with its topics, a search form, and a contact page with its form and a mail link),
// the terms of service (/in-app/iphone/<app>/terms), the newsfeed's pages (/in-app/...), their
// style sheet and pictures (/web/). Each page comes in German when the request's Accept-Language
// begins with "de", else in English (tests/data/web/).
void serveWebPages(ServerDouble& server);

// The page "<name>_en.html" or "<name>_de.html" of tests/data/web/ by the request's language.
ServerDouble::Handler localizedWebPage(const std::string& name);

// A page of tests/data/web/ as the double sends it.
std::string webPageText(const std::string& name);

}  // namespace kv::test
