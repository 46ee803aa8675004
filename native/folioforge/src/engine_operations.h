#pragma once

// The engine's operations on documents and editors, run on a lane thread.

#include "engine_handles.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace folioforge {

struct LaneJob;

// Decodes the job's request, runs it and answers the encoded success reply; failures throw.
std::vector<std::uint8_t> runRequest(LaneJob& job, HandleTable& handles);

bool isDisposeRequest(const std::vector<std::uint8_t>& request);

// The message a failure reply carries for an error thrown by an operation.
std::string engineErrorText(const std::exception& error);

} // namespace folioforge
