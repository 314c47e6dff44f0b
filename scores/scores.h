// Everything of the agent's standing.
#pragma once

#include "scores/rankings.h"
#include "scores/ranks.h"
#include "scores/status.h"
