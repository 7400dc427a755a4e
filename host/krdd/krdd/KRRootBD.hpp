#pragma once
// The host's model root. The data dictionary and its clients only ever pass it
// by pointer (a notification that a dictionary's parameters changed), so it is
// declared and never defined here.

class KRRootBD;
