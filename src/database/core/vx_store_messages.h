#pragma once

#include <string>
#include <vector>

// What the user reads about stores that are not as they should be at start, naming their files
// and what can be done, in the user's language.

// Title and message for stores that could not be opened (they are kept as they are).
std::string VXStoresNotOpenedTitle();
std::string VXStoresNotOpenedMessage(const std::vector<std::string>& paths);
// Title and message for stores found empty although the app had stored data in them.
std::string VXStoresFoundEmptyTitle();
std::string VXStoresFoundEmptyMessage(const std::vector<std::string>& paths);
