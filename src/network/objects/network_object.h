#pragma once

// Marks a struct as a transfer object of the server protocol; it has no fields.
struct VXNetworkObject {};
