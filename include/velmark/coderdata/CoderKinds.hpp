#pragma once
// The code generator's enumerations, under the include path they have always
// had. The data model's rules decide by them, so the data model declares them.

#include "velmark/data/CoderKinds.hpp"
