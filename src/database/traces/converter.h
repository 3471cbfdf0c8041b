#pragma once

// The trace records share the server protocol's big-endian codec: one byte order
// for the trace files and the traces the server sends.
#include "src/network/objects/wire/converter.h"

using network::Converter;
