// Umbrella header of the platform API: the programs include this and nothing Linux-specific.
#pragma once

#include "platform/base/types.h"
