#pragma once

#include <memory>
#include <string_view>

#include "platform/coredata/model.h"

// The app's data models, declared in code. A model is built and registered on first request;
// nullptr for a name the app does not know.
std::shared_ptr<platform::coredata::ManagedObjectModel> VXDatabaseModelNamed(
    std::string_view modelName);
