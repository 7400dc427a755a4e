#pragma once
// The host feature flags, under the include path they have always had. The
// data model's rules read them, so the data model declares them.

#include "velmark/data/FeatureFlags.hpp"
