#pragma once
// Entry points through which the numeric environment loads and unloads the
// class-system package "velmark.data".
#include "velmark/export.hpp"

extern "C" {
// Registers the package "velmark.data" (and its parent "velmark" when no
// module registered it) with the class system, and under it the handle class
// "velmark.data.CoderDataReference". Runs once per process, unless the class
// system runs under USM, where every call registers again. A failure leaves
// the once-guard open, so a later call tries again.
VELMARK_API void QLInitialize_velmark_data();
// Leaves every registration in place.
VELMARK_API void QLTerminate_velmark_data();
}
