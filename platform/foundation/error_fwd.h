#pragma once

// The error types' names, for headers that only pass errors and results along;
// platform/foundation/error.h defines them.
namespace platform {

struct Error;
template <typename T>
class Result;
class Status;

}  // namespace platform
