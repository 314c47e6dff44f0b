// Every helper of the shared library at once.
#pragma once

#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/seams.h"
#include "share/tester.h"
#include "share/timing.h"
