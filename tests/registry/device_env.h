// One device for the whole test binary: this process reaches it through the platform API, whose
// connection is made once, so every test of the binary shares it (each under its own key).
#pragma once

#include "tests/harness/harness.h"

harness::Device& TheDevice();
