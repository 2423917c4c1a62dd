#pragma once
// The GUI kit's texts are the headless localize library's (localize/static_string.h).
#include "localize/static_string.h"
