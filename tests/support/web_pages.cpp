/*
 * Registers canned web pages on a server double: files read from the test data folder, small pages
 * built in code, and pages chosen by the request's language. File contents are loaded while the
 * routes are being registered, so the handlers answer from memory.
 */
#include "tests/support/web_pages.h"

#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace kv::test {

namespace {

bool asksForGerman(const RecordedRequest& request) {
  // Matches only at the very start of the header: "de-CH,en" gets German, while "en,de" gets
  // English.
  return request.header("Accept-Language").rfind("de", 0) == 0;
}

}  // namespace

ServerDouble::Handler localizedWebPage(const std::string& name) {
  // Both languages are read here and copied into the handler, so later changes to the files don't
  // affect its replies.
  const std::string en = webPageText(name + "_en.html");
  const std::string de = webPageText(name + "_de.html");
  return [en, de](const RecordedRequest& request) {
    return Reply::text(asksForGerman(request) ? de : en)
        .withContentType("text/html; charset=utf-8");
  };
}

namespace {

std::string smallPage(const std::string& title, const std::string& body) {
  // Title and body go in unescaped, so callers can pass markup; the stylesheet link relies on the
  // route that serveWebPages registers.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><link rel=\"stylesheet\" href=\"/web/site.css\"></head><body>" + body +
         "</body></html>";
}

}  // namespace

std::string webPageText(const std::string& name) {
  // Binary mode keeps the image bytes unchanged. A file that can't be opened gives an empty
  // string, not an error, so a wrong name shows up as an empty reply.
  std::ifstream in(testDataDir() / "web" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void serveWebPages(ServerDouble& server) {
  server.get("/web/site.css", Reply::text(webPageText("site.css")).withContentType("text/css"));
  server.get("/web/trail.png", Reply::bytes(webPageText("trail.png"), "image/png"));
  server.get("/web/avatar.png", Reply::bytes(webPageText("avatar.png"), "image/png"));
  server.on("GET", "/help/", localizedWebPage("support"));
  // A topic longer than the screen.
  std::string gps = "<h2>GPS and accuracy</h2>";
  for (int tip = 1; tip <= 30; ++tip)
    gps += "<p>Tip " + std::to_string(tip) + ": stand still for a moment before you start.</p>";
  server.get("/help/gps", Reply::text(smallPage("GPS", gps)).withContentType("text/html"));
  server.get("/help/sync", Reply::text(smallPage("Sync",
                                                 "<h2>Syncing</h2><p>Sessions sync "
                                                 "while you are logged in.</p>"))
                               .withContentType("text/html"));
  server.on("GET", "/help/search", [](const RecordedRequest& request) {
    return Reply::text(smallPage("Search", "<h2>Results for " + request.queryValue("q") +
                                               "</h2><p>No topic matches.</p>"))
        .withContentType("text/html");
  });
  server.on("GET", "/help/contact", localizedWebPage("contact"));
  server.post("/help/contact",
              Reply::text(smallPage("Thanks", "<h2>Thank you</h2>")).withContentType("text/html"));
  auto terms = localizedWebPage("terms");
  auto newsfeed = localizedWebPage("newsfeed");
  server.on("GET", "/in-app/iphone/*", [terms, newsfeed](const RecordedRequest& request) {
    const std::string& path = request.path;
    // The length test comes first because size() - 6 would wrap around on a shorter path and make
    // compare throw. A path ending in "/terms" gets the terms, and any other under this prefix the
    // newsfeed.
    const bool isTerms = path.size() >= 6 && path.compare(path.size() - 6, 6, "/terms") == 0;
    return isTerms ? terms(request) : newsfeed(request);
  });
}

}  // namespace kv::test
